#include "commands/ExternalDevicePortStatsStopCommand.h"

#include "commands/CommandPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDevicePortStatsStopCommand"},
                               {"baseClass", "framework.Command"},
                               {"displayName", "Stop Port Stats"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

constexpr CommandTagTable kHandleListTags = HandleListTags();

const PropertyDef kProperties[] = {
    {CExternalDevicePortStatsStopCommand::PROP_HANDLE_LIST, kHandleListTags.data(), {}, kSessionHandleTypes},
};

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Stop port statistic polling on external device."},
};

const ClassTable kClassTable = {kClassTags, {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDevicePortStatsStopCommand, ::kel::framework::CCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
