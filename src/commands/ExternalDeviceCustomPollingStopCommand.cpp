#include "commands/ExternalDeviceCustomPollingStopCommand.h"

#include "commands/CommandPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceCustomPollingStopCommand"},
                               {"baseClass", "framework.Command"},
                               {"displayName", "Stop Custom Polling Command"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

constexpr CommandTagTable kHandleListTags = HandleListTags();

const PropertyDef kProperties[] = {
    {CExternalDeviceCustomPollingStopCommand::PROP_HANDLE_LIST,
     kHandleListTags.data(),
     {},
     kDeviceHandleTypes},
};

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Stop polling for custom test case on external device."},
};

const ClassTable kClassTable = {kClassTags, {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustomPollingStopCommand, ::kel::framework::CCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
