#include "commands/ExternalDeviceRefreshPortsStatusCommand.h"

#include "commands/CommandPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceRefreshPortsStatusCommand"},
                               {"baseClass", "framework.Command"},
                               {"displayName", "Refresh Ports Status"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

constexpr CommandTagTable kHandleListTags = HandleListTags("ExternalDevicePort handle list");
const AttributeDef kHandleListAttributes[] = {{Attr::ValidHandleTypes, "ExternalDevicePort"}};

constexpr CommandTagTable kWaitTimeTags = WaitTimeTags("180");

const PropertyDef kProperties[] = {
    {CExternalDeviceRefreshPortsStatusCommand::PROP_HANDLE_LIST,
     kHandleListTags.data(),
     {},
     kHandleListAttributes},
    {CExternalDeviceRefreshPortsStatusCommand::PROP_WAIT_TIME, kWaitTimeTags.data(), {}, kWaitTimeAttributes},
};

const AttributeDef kClassAttributes[] = {
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Refresh ports status from external device."},
    {Attr::RequireApplyToIL, "true"},
};

const ClassTable kClassTable = {kClassTags, {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceRefreshPortsStatusCommand, ::kel::framework::CCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
