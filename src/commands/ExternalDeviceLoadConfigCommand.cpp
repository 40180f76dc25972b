#include "commands/ExternalDeviceLoadConfigCommand.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceLoadConfigCommand"},
                               {"baseClass", "ExternalDevicePassFailCommand"},
                               {"displayName", "Load Config"},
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

const TagEntry kSourceFileNameTags[] = {{"name", "SourceFileName"}, {"displayName", "Source File Name"},
                                        {"type", "string"},         {"default", ""},
                                        {"minOccurs", "1"},         {"maxOccurs", "1"},
                                        {"category", "input"},      {"onModifyNotifyMode", "none"},
                                        {"isReadOnly", "false"},    {"noSave", "false"},
                                        {"isInternal", "false"},    {nullptr, nullptr}};

const TagEntry kActiveImmediatelyTags[] = {{"name", "ActiveImmediately"},
                                           {"displayName", "If Activate Immediately"},
                                           {"type", "bool"},
                                           {"default", "false"},
                                           {"minOccurs", "1"},
                                           {"maxOccurs", "1"},
                                           {"category", "input"},
                                           {"onModifyNotifyMode", "none"},
                                           {"isReadOnly", "false"},
                                           {"noSave", "false"},
                                           {"isInternal", "false"},
                                           {nullptr, nullptr}};

const TagEntry kWaitTimeTags[] = {{"name", "WaitTime"},    {"displayName", "Wait Time (second)"},
                                  {"type", "u32"},         {"default", "180"},
                                  {"minOccurs", "1"},      {"maxOccurs", "1"},
                                  {"category", "input"},   {"onModifyNotifyMode", "none"},
                                  {"isReadOnly", "false"}, {"noSave", "false"},
                                  {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kWaitTimeAttributes[] = {
    {Attr::PropertyDescription, "Amount of time in seconds to wait before terminate this command."}};

const PropertyDef kProperties[] = {
    {CExternalDeviceLoadConfigCommand::PROP_SESSION, kSessionTags, {}, kSessionAttributes},
    {CExternalDeviceLoadConfigCommand::PROP_SOURCE_FILE_NAME, kSourceFileNameTags, {}, {}},
    {CExternalDeviceLoadConfigCommand::PROP_ACTIVE_IMMEDIATELY, kActiveImmediatelyTags, {}, {}},
    {CExternalDeviceLoadConfigCommand::PROP_WAIT_TIME, kWaitTimeTags, {}, kWaitTimeAttributes},
};

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Load a predefined configuration file from local to external device."},
};

const ClassTable kClassTable = {kClassTags, {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceLoadConfigCommand, CExternalDevicePassFailCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
