#include "commands/ExternalDeviceRefreshPortsStatusCommand.h"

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

const TagEntry kHandleListTags[] = {
    {"name", "HandleList"},  {"displayName", "ExternalDevicePort handle list"},
    {"type", "handle"},      {"default", "0"},
    {"minOccurs", "1"},      {"maxOccurs", "unbounded"},
    {"category", "input"},   {"onModifyNotifyMode", "none"},
    {"isReadOnly", "false"}, {"noSave", "false"},
    {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kHandleListAttributes[] = {{Attr::ValidHandleTypes, "ExternalDevicePort"}};

const TagEntry kWaitTimeTags[] = {{"name", "WaitTime"},    {"displayName", "Wait Time (second)"},
                                  {"type", "u32"},         {"default", "180"},
                                  {"minOccurs", "1"},      {"maxOccurs", "1"},
                                  {"category", "input"},   {"onModifyNotifyMode", "none"},
                                  {"isReadOnly", "false"}, {"noSave", "false"},
                                  {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kWaitTimeAttributes[] = {
    {Attr::PropertyDescription, "Amount of time in seconds to wait before terminate this command."}};

const PropertyDef kProperties[] = {
    {CExternalDeviceRefreshPortsStatusCommand::PROP_HANDLE_LIST, kHandleListTags, {}, kHandleListAttributes},
    {CExternalDeviceRefreshPortsStatusCommand::PROP_WAIT_TIME, kWaitTimeTags, {}, kWaitTimeAttributes},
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
