#pragma once
// Replays a recorded test-case file through the Device Vantor on a dummy device linked to the command. Its
// meta-class names framework.PassFailCommand as base. Made by the host's sequencer and run on a command task
// under the task hold.
#include <cstdint>
#include <string>

#include "commands/ExternalDevicePassFailCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"

namespace kel {
namespace configurator {

class CExternalDummyDevice;

class EDC_API CExternalDeviceRunConfigCommand : public CExternalDevicePassFailCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31033000;
  static constexpr ::kel::framework::PropId PROP_APPLICATION = 0x31033005;
  static constexpr ::kel::framework::PropId PROP_APPLICATION_FILE_PATH = 0x31033006;
  static constexpr ::kel::framework::PropId PROP_EXECUTION_MODE = 0x31033007;
  static constexpr ::kel::framework::PropId PROP_WORKSPACE = 0x31033008;
  static constexpr ::kel::framework::PropId PROP_INPUT_FILE_NAME = 0x31033009;
  static constexpr ::kel::framework::PropId PROP_ARGUMENTS = 0x3103300A;
  static constexpr ::kel::framework::PropId PROP_WAIT_TIME = 0x3103300B;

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

  EDC_PROPERTY_ACCESSORS(Application, uint8_t, PROP_APPLICATION)
  EDC_PROPERTY_ACCESSORS(ApplicationFilePath, std::string, PROP_APPLICATION_FILE_PATH)
  EDC_PROPERTY_ACCESSORS(ExecutionMode, uint8_t, PROP_EXECUTION_MODE)
  EDC_PROPERTY_ACCESSORS(Workspace, std::string, PROP_WORKSPACE)
  EDC_PROPERTY_ACCESSORS(InputFileName, std::string, PROP_INPUT_FILE_NAME)
  EDC_PROPERTY_ACCESSORS(Arguments, std::string, PROP_ARGUMENTS)
  EDC_PROPERTY_ACCESSORS(WaitTime, uint32_t, PROP_WAIT_TIME)

 private:
  // The linked dummy device, made, linked and set up when there is none yet.
  CExternalDummyDevice* FindOrSetUpDummyDevice();

  std::string m_workspace;
  std::string m_testCase;
};

}  // namespace configurator
}  // namespace kel
