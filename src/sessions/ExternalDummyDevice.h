#pragma once
// The device behind run-recorded-file commands: a project child linked to its command by CommandConfigMap,
// with one dummy session made together with it. Its messenger talks to the local Device Vantor. Used under
// the task hold, on the task of the command that sets it up.
#include <string>

#include "frame/ClassIds.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "kelhost/ExternalDevice.h"
#include "sessions/VantorEnvironment.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDummyDevice : public ::kel::core::CExternalDevice {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = ids::EXTERNAL_DUMMY_DEVICE;
  static constexpr ::kel::framework::PropId REL_PARENT_PROJECT = 0x31013001;
  static constexpr ::kel::framework::PropId REL_COMMAND_CONFIG_MAP = 0x31013002;

  CExternalDummyDevice();
  ~CExternalDummyDevice() override = default;

  // Watches the options that make up the Vantor environment. Always true.
  bool OnInit() override;
  // Stops watching the options, which outlive devices.
  bool OnMarkDelete() override;

  // Sends the Vantor environment when it changed since the device was made; false when it cannot be sent
  // or is refused.
  bool ConfigDeviceVantorEnvironment();
  // The set-up: connects the messenger to the local Device Vantor, sends the environment when it changed
  // and declares the dummy session there. False, with GetLastError set to the line it logged, on failure.
  bool ConnectAndConfigure();

  bool IsEnvChanged() const { return m_envChanged; }
  // What the last failed set-up logged.
  const std::string& GetLastError() const { return m_lastError; }

 private:
  void OnOptionPropertyChangeDelegate(::kel::framework::CScriptable* source, ::kel::framework::PropId id);
  // Keep the failure's text in m_lastError; both return false.
  bool SendFailed(const char* requestName);
  bool Refused(const std::string& errorInfo);

  bool m_envChanged = false;
  std::string m_lastError;
  ::kel::framework::PropertyChangeDelegate m_optionPropertyDelegate;
  CVantorEnvironmentWatch m_environmentWatch;
};

}  // namespace configurator
}  // namespace kel
