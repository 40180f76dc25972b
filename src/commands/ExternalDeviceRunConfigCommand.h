#pragma once
// Replays a recorded test-case file through the Device Vantor on a dummy device linked to the command. Its
// meta-class names framework.PassFailCommand as base. Made by the host's sequencer and run on a command task
// under the task hold.
#include <cstdint>
#include <string>

#include "commands/ExternalDevicePassFailCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"

namespace kel {
namespace configurator {

class CExternalDummyDevice;

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_RUN_CONFIG_COMMAND_PROPERTIES(VALUE, LIST)                                                      \
  VALUE(Application, PROP_APPLICATION, uint8_t, 0x31033005, Input("Application", "EXDEVICE_VEXOR"),         \
        Enumeration("DeviceVantorTypeEnum", &CExternalDeviceOption::GetMetaClassStatic),                    \
        Description("Specify the application to run the recorded device configuration file."))              \
  VALUE(ApplicationFilePath, PROP_APPLICATION_FILE_PATH, meta::InputFilePath, 0x31033006,                   \
        Input("Application File Path", ""), {},                                                             \
        Description("Specify the location of  the selected application. "))                                 \
  VALUE(ExecutionMode, PROP_EXECUTION_MODE, uint8_t, 0x31033007, Input("Execution Mode", "BLOCKING"),       \
        Enumeration("RunningModeEnum"),                                                                     \
        Description("Specify whether the command sequencer should wait for the process to complete."))      \
  VALUE(Workspace, PROP_WORKSPACE, meta::InputFilePath, 0x31033008, Input("Workspace", ""), {},             \
        Description("Specify the workspace to be used by the selected application. "))                      \
  VALUE(InputFileName, PROP_INPUT_FILE_NAME, meta::InputFilePath, 0x31033009, Input("Input File Name", ""), \
        {}, Description("Specify recorded configuration file to be executed by the selected application.")) \
  VALUE(Arguments, PROP_ARGUMENTS, std::string, 0x3103300A, Input("Arguments", ""), {},                     \
        Description("Specify additional arguments to be passed to the selected application command line.")) \
  VALUE(WaitTime, PROP_WAIT_TIME, uint32_t, 0x3103300B, WaitTimeInput("0"), {},                             \
        Description(                                                                                        \
            "Only for unblocking mode. Amount of time in seconds to wait before terminate this process."))

class EDC_API CExternalDeviceRunConfigCommand : public CExternalDevicePassFailCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31033000;
  EDC_PROPERTY_MEMBERS(EDC_RUN_CONFIG_COMMAND_PROPERTIES)

  enum RunningModeEnum : uint8_t { BLOCKING = 0 };

  CExternalDeviceRunConfigCommand();
  ~CExternalDeviceRunConfigCommand() override = default;

  // Application is the Vexor application. Always true.
  bool OnInit() override;
  // Makes the workspace and test-case texts of the run; false, after a Warn line on the user logger, when
  // either is empty or missing or the project has no Tcl interpreter.
  bool Validate(::kel::framework::CBaseValidationContext& ctx) override;
  // Replays the test case on the linked dummy device's session, making and setting up the device on the
  // first run; the reply's columns go to the device's result object.
  bool DoPassFailRun() override;
  // The reply of the run, on the RPC reply thread while the run waits.
  void OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply, void* context) override;

  // Replaces, one character at a time, each occurrence of `find` (searched from one character after the
  // previous match) by `replacement`. Meant for a one-character `find`.
  static void replaceAll(std::string& text, const std::string& find, const std::string& replacement);
  // `text` without leading and trailing spaces.
  static std::string Trim(const std::string& text);

  // What Validate made for the run.
  const std::string& GetWorkspaceText() const { return m_workspace; }
  const std::string& GetTestCaseText() const { return m_testCase; }
  const std::string& GetCommandErrorText() const { return m_commandErrorText; }
  // The dummy device linked to this command, or null.
  CExternalDummyDevice* GetDummyDevice() const;

 private:
  // The linked dummy device, made, linked and set up when there is none yet.
  CExternalDummyDevice* FindOrSetUpDummyDevice();

  std::string m_workspace;
  std::string m_testCase;
};

}  // namespace configurator
}  // namespace kel
