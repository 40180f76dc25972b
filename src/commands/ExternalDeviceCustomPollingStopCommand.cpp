#include "commands/ExternalDeviceCustomPollingStopCommand.h"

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

const TagEntry kHandleListTags[] = {
    {"name", "HandleList"},  {"displayName", "Project, ExternalDevice or ExternalDeviceSession handle list"},
    {"type", "handle"},      {"default", "0"},
    {"minOccurs", "1"},      {"maxOccurs", "unbounded"},
    {"category", "input"},   {"onModifyNotifyMode", "none"},
    {"isReadOnly", "false"}, {"noSave", "false"},
    {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kHandleListAttributes[] = {{Attr::ValidHandleTypes, "ExternalDevice"}};

const PropertyDef kProperties[] = {
    {CExternalDeviceCustomPollingStopCommand::PROP_HANDLE_LIST, kHandleListTags, {}, kHandleListAttributes},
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
