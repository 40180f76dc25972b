#include "commands/ExternalDeviceRunConfigCommand.h"

#include "commands/CommandPropertyTags.h"
#include "options/ExternalDeviceOption.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceRunConfigCommand", "framework.PassFailCommand",
                                               "Run Recorded File", kCreatableClass);

const MetaEnumerationEntry kRunningModeEnumEntries[] = {
    EDC_ENUM_ENTRY(CExternalDeviceRunConfigCommand, BLOCKING, "Wait for command to complete"),
};

const EnumDef kEnumerations[] = {{"RunningModeEnum", kRunningModeEnumEntries}};

constexpr CommandTagTable kApplicationTags =
    InputPropertyTags("Application", "Application", "u8", "EXDEVICE_VEXOR");
const AttributeDef kApplicationAttributes[] = {
    {Attr::PropertyDescription, "Specify the application to run the recorded device configuration file."}};

constexpr CommandTagTable kApplicationFilePathTags =
    InputPropertyTags("ApplicationFilePath", "Application File Path", "inputFilePath", "");
const AttributeDef kApplicationFilePathAttributes[] = {
    {Attr::PropertyDescription, "Specify the location of  the selected application. "}};

constexpr CommandTagTable kExecutionModeTags =
    InputPropertyTags("ExecutionMode", "Execution Mode", "u8", "BLOCKING");
const AttributeDef kExecutionModeAttributes[] = {
    {Attr::PropertyDescription,
     "Specify whether the command sequencer should wait for the process to complete."}};

constexpr CommandTagTable kWorkspaceTags = InputPropertyTags("Workspace", "Workspace", "inputFilePath", "");
const AttributeDef kWorkspaceAttributes[] = {
    {Attr::PropertyDescription, "Specify the workspace to be used by the selected application. "}};

constexpr CommandTagTable kInputFileNameTags =
    InputPropertyTags("InputFileName", "Input File Name", "inputFilePath", "");
const AttributeDef kInputFileNameAttributes[] = {
    {Attr::PropertyDescription,
     "Specify recorded configuration file to be executed by the selected application."}};

constexpr CommandTagTable kArgumentsTags = InputPropertyTags("Arguments", "Arguments", "string", "");
const AttributeDef kArgumentsAttributes[] = {
    {Attr::PropertyDescription,
     "Specify additional arguments to be passed to the selected application command line."}};

constexpr CommandTagTable kWaitTimeTags = WaitTimeTags("0");
const AttributeDef kProcessWaitTimeAttributes[] = {
    {Attr::PropertyDescription,
     "Only for unblocking mode. Amount of time in seconds to wait before terminate this process."}};

const PropertyDef kProperties[] = {
    {CExternalDeviceRunConfigCommand::PROP_APPLICATION,
     kApplicationTags.data(),
     {"DeviceVantorTypeEnum", &CExternalDeviceOption::GetMetaClassStatic},
     kApplicationAttributes},
    {CExternalDeviceRunConfigCommand::PROP_APPLICATION_FILE_PATH,
     kApplicationFilePathTags.data(),
     {},
     kApplicationFilePathAttributes},
    {CExternalDeviceRunConfigCommand::PROP_EXECUTION_MODE,
     kExecutionModeTags.data(),
     {"RunningModeEnum"},
     kExecutionModeAttributes},
    {CExternalDeviceRunConfigCommand::PROP_WORKSPACE, kWorkspaceTags.data(), {}, kWorkspaceAttributes},
    {CExternalDeviceRunConfigCommand::PROP_INPUT_FILE_NAME,
     kInputFileNameTags.data(),
     {},
     kInputFileNameAttributes},
    {CExternalDeviceRunConfigCommand::PROP_ARGUMENTS, kArgumentsTags.data(), {}, kArgumentsAttributes},
    {CExternalDeviceRunConfigCommand::PROP_WAIT_TIME, kWaitTimeTags.data(), {}, kProcessWaitTimeAttributes},
};

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Replay the test file recorded by Quorvel Device Vantor."},
    {Attr::RequireApplyToIL, "true"},
};

const ClassTable kClassTable = {kClassTags.data(), kEnumerations, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceRunConfigCommand, ::kel::framework::CPassFailCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
