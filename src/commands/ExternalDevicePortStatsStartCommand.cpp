#include "commands/ExternalDevicePortStatsStartCommand.h"

#include "commands/CommandPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDevicePortStatsStartCommand"},
                               {"baseClass", "framework.Command"},
                               {"displayName", "Start Port Stats"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

constexpr CommandTagTable kHandleListTags = HandleListTags();

const PropertyDef kProperties[] = {
    {CExternalDevicePortStatsStartCommand::PROP_HANDLE_LIST, kHandleListTags.data(), {}, kSessionHandleTypes},
};

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Start port statistic polling on external device."},
};

const ClassTable kClassTable = {kClassTags, {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDevicePortStatsStartCommand, ::kel::framework::CCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
