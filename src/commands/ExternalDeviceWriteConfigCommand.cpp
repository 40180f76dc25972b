#include "commands/ExternalDeviceWriteConfigCommand.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceWriteConfigCommand"},
                               {"baseClass", "ExternalDevicePassFailCommand"},
                               {"displayName", "Write Config"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const TagEntry kSessionTags[] = {{"name", "Session"},     {"displayName", "Session Handle"},
                                 {"type", "handle"},      {"default", "0"},
                                 {"minOccurs", "1"},      {"maxOccurs", "1"},
                                 {"category", "input"},   {"onModifyNotifyMode", "none"},
                                 {"isReadOnly", "false"}, {"noSave", "false"},
                                 {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kSessionAttributes[] = {{Attr::ValidHandleTypes, "ExternalDevice,ExternalDeviceSession"}};

const TagEntry kFileNameToSaveTags[] = {
    {"name", "FileNameToSave"}, {"displayName", "Destination File To Write The Configuration To"},
    {"type", "string"},         {"default", ""},
    {"minOccurs", "1"},         {"maxOccurs", "1"},
    {"category", "input"},      {"onModifyNotifyMode", "none"},
    {"isReadOnly", "false"},    {"noSave", "false"},
    {"isInternal", "false"},    {nullptr, nullptr}};

const TagEntry kWaitTimeTags[] = {{"name", "WaitTime"},    {"displayName", "Wait Time (second)"},
                                  {"type", "u32"},         {"default", "180"},
                                  {"minOccurs", "1"},      {"maxOccurs", "1"},
                                  {"category", "input"},   {"onModifyNotifyMode", "none"},
                                  {"isReadOnly", "false"}, {"noSave", "false"},
                                  {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kWaitTimeAttributes[] = {
    {Attr::PropertyDescription, "Amount of time in seconds to wait before terminate this command."}};

const PropertyDef kProperties[] = {
    {CExternalDeviceWriteConfigCommand::PROP_SESSION, kSessionTags, {}, kSessionAttributes},
    {CExternalDeviceWriteConfigCommand::PROP_FILE_NAME_TO_SAVE, kFileNameToSaveTags, {}, {}},
    {CExternalDeviceWriteConfigCommand::PROP_WAIT_TIME, kWaitTimeTags, {}, kWaitTimeAttributes},
};

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Save configuration file from external device to local."},
};

const ClassTable kClassTable = {kClassTags, {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceWriteConfigCommand, CExternalDevicePassFailCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
