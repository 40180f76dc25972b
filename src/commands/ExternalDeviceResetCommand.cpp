#include "commands/ExternalDeviceResetCommand.h"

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

const TagEntry kHandleListTags[] = {
    {"name", "HandleList"},  {"displayName", "Project, ExternalDevice or ExternalDeviceSession handle list"},
    {"type", "handle"},      {"default", "0"},
    {"minOccurs", "1"},      {"maxOccurs", "unbounded"},
    {"category", "input"},   {"onModifyNotifyMode", "none"},
    {"isReadOnly", "false"}, {"noSave", "false"},
    {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kHandleListAttributes[] = {
    {Attr::ValidHandleTypes, "ExternalDevice,ExternalDeviceSession"}};

const TagEntry kWaitTimeTags[] = {{"name", "WaitTime"},    {"displayName", "Wait Time (second)"},
                                  {"type", "u32"},         {"default", "360"},
                                  {"minOccurs", "1"},      {"maxOccurs", "1"},
                                  {"category", "input"},   {"onModifyNotifyMode", "none"},
                                  {"isReadOnly", "false"}, {"noSave", "false"},
                                  {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kWaitTimeAttributes[] = {
    {Attr::PropertyDescription, "Amount of time in seconds to wait before terminate this command."}};

const PropertyDef kProperties[] = {
    {CExternalDeviceResetCommand::PROP_HANDLE_LIST, kHandleListTags, {}, kHandleListAttributes},
    {CExternalDeviceResetCommand::PROP_WAIT_TIME, kWaitTimeTags, {}, kWaitTimeAttributes},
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
