#include "commands/ExternalDeviceRunConfigCommand.h"

#include "options/ExternalDeviceOption.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceRunConfigCommand"},
                               {"baseClass", "framework.PassFailCommand"},
                               {"displayName", "Run Recorded File"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const MetaEnumerationEntry kRunningModeEnumEntries[] = {
    {"BLOCKING", "Wait for command to complete", 0},
};

const EnumDef kEnumerations[] = {{"RunningModeEnum", kRunningModeEnumEntries}};

const TagEntry kApplicationTags[] = {{"name", "Application"}, {"displayName", "Application"},
                                     {"type", "u8"},          {"default", "EXDEVICE_VEXOR"},
                                     {"minOccurs", "1"},      {"maxOccurs", "1"},
                                     {"category", "input"},   {"onModifyNotifyMode", "none"},
                                     {"isReadOnly", "false"}, {"noSave", "false"},
                                     {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kApplicationAttributes[] = {
    {Attr::PropertyDescription, "Specify the application to run the recorded device configuration file."}};

const TagEntry kApplicationFilePathTags[] = {{"name", "ApplicationFilePath"},
                                             {"displayName", "Application File Path"},
                                             {"type", "inputFilePath"},
                                             {"default", ""},
                                             {"minOccurs", "1"},
                                             {"maxOccurs", "1"},
                                             {"category", "input"},
                                             {"onModifyNotifyMode", "none"},
                                             {"isReadOnly", "false"},
                                             {"noSave", "false"},
                                             {"isInternal", "false"},
                                             {nullptr, nullptr}};
const AttributeDef kApplicationFilePathAttributes[] = {
    {Attr::PropertyDescription, "Specify the location of  the selected application. "}};

const TagEntry kExecutionModeTags[] = {{"name", "ExecutionMode"},
                                       {"displayName", "Execution Mode"},
                                       {"type", "u8"},
                                       {"default", "BLOCKING"},
                                       {"minOccurs", "1"},
                                       {"maxOccurs", "1"},
                                       {"category", "input"},
                                       {"onModifyNotifyMode", "none"},
                                       {"isReadOnly", "false"},
                                       {"noSave", "false"},
                                       {"isInternal", "false"},
                                       {nullptr, nullptr}};
const AttributeDef kExecutionModeAttributes[] = {
    {Attr::PropertyDescription,
     "Specify whether the command sequencer should wait for the process to complete."}};

const TagEntry kWorkspaceTags[] = {{"name", "Workspace"},     {"displayName", "Workspace"},
                                   {"type", "inputFilePath"}, {"default", ""},
                                   {"minOccurs", "1"},        {"maxOccurs", "1"},
                                   {"category", "input"},     {"onModifyNotifyMode", "none"},
                                   {"isReadOnly", "false"},   {"noSave", "false"},
                                   {"isInternal", "false"},   {nullptr, nullptr}};
const AttributeDef kWorkspaceAttributes[] = {
    {Attr::PropertyDescription, "Specify the workspace to be used by the selected application. "}};

const TagEntry kInputFileNameTags[] = {{"name", "InputFileName"}, {"displayName", "Input File Name"},
                                       {"type", "inputFilePath"}, {"default", ""},
                                       {"minOccurs", "1"},        {"maxOccurs", "1"},
                                       {"category", "input"},     {"onModifyNotifyMode", "none"},
                                       {"isReadOnly", "false"},   {"noSave", "false"},
                                       {"isInternal", "false"},   {nullptr, nullptr}};
const AttributeDef kInputFileNameAttributes[] = {
    {Attr::PropertyDescription,
     "Specify recorded configuration file to be executed by the selected application."}};

const TagEntry kArgumentsTags[] = {{"name", "Arguments"},   {"displayName", "Arguments"},
                                   {"type", "string"},      {"default", ""},
                                   {"minOccurs", "1"},      {"maxOccurs", "1"},
                                   {"category", "input"},   {"onModifyNotifyMode", "none"},
                                   {"isReadOnly", "false"}, {"noSave", "false"},
                                   {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kArgumentsAttributes[] = {
    {Attr::PropertyDescription,
     "Specify additional arguments to be passed to the selected application command line."}};

const TagEntry kWaitTimeTags[] = {{"name", "WaitTime"},    {"displayName", "Wait Time (second)"},
                                  {"type", "u32"},         {"default", "0"},
                                  {"minOccurs", "1"},      {"maxOccurs", "1"},
                                  {"category", "input"},   {"onModifyNotifyMode", "none"},
                                  {"isReadOnly", "false"}, {"noSave", "false"},
                                  {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kWaitTimeAttributes[] = {
    {Attr::PropertyDescription,
     "Only for unblocking mode. Amount of time in seconds to wait before terminate this process."}};

const PropertyDef kProperties[] = {
    {CExternalDeviceRunConfigCommand::PROP_APPLICATION,
     kApplicationTags,
     {"DeviceVantorTypeEnum", &CExternalDeviceOption::GetMetaClassStatic},
     kApplicationAttributes},
    {CExternalDeviceRunConfigCommand::PROP_APPLICATION_FILE_PATH,
     kApplicationFilePathTags,
     {},
     kApplicationFilePathAttributes},
    {CExternalDeviceRunConfigCommand::PROP_EXECUTION_MODE,
     kExecutionModeTags,
     {"RunningModeEnum"},
     kExecutionModeAttributes},
    {CExternalDeviceRunConfigCommand::PROP_WORKSPACE, kWorkspaceTags, {}, kWorkspaceAttributes},
    {CExternalDeviceRunConfigCommand::PROP_INPUT_FILE_NAME, kInputFileNameTags, {}, kInputFileNameAttributes},
    {CExternalDeviceRunConfigCommand::PROP_ARGUMENTS, kArgumentsTags, {}, kArgumentsAttributes},
    {CExternalDeviceRunConfigCommand::PROP_WAIT_TIME, kWaitTimeTags, {}, kWaitTimeAttributes},
};

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Replay the test file recorded by Quorvel Device Vantor."},
    {Attr::RequireApplyToIL, "true"},
};

const ClassTable kClassTable = {kClassTags, kEnumerations, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceRunConfigCommand, ::kel::framework::CPassFailCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
