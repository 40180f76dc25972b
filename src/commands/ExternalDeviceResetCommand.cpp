#include "commands/ExternalDeviceResetCommand.h"

#include "commands/CommandPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceResetCommand"},
                               {"baseClass", "ExternalDevicePassFailCommand"},
                               {"displayName", "Reset External Device"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

constexpr CommandTagTable kHandleListTags = HandleListTags();

constexpr CommandTagTable kWaitTimeTags = WaitTimeTags("360");

const PropertyDef kProperties[] = {
    {CExternalDeviceResetCommand::PROP_HANDLE_LIST, kHandleListTags.data(), {}, kSessionHandleTypes},
    {CExternalDeviceResetCommand::PROP_WAIT_TIME, kWaitTimeTags.data(), {}, kWaitTimeAttributes},
};

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Reset external device."},
};

const ClassTable kClassTable = {kClassTags, {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceResetCommand, CExternalDevicePassFailCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
