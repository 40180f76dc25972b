#pragma once
// Brings the Device Vantor up to date for its device before commands run: connects the device's messenger,
// sends the Vantor environment when the options changed and has the session send its changes. Every
// external device has exactly one, made by the host with the device and owned by it; internal and not
// saved. Used under the task hold, on the task that performs the apply or the command.
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "kelhost/ApplyContext.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/Scriptable.h"
#include "sessions/VantorEnvironment.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceAssistant : public ::kel::framework::CScriptable {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31019000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x31019001;

  CExternalDeviceAssistant();
  ~CExternalDeviceAssistant() override = default;

  // Watches the options that make up the Vantor environment. Always true.
  bool OnInit() override;
  // Stops watching the options, which outlive devices.
  bool OnMarkDelete() override;

  // The host's apply of a device, through the handler registered at load.
  static void OnApply(::kel::framework::ApplyContext& ctx);
  // An apply of the parent device on behalf of a command.
  void OnApply();
  void Apply(::kel::framework::ApplyContext& ctx);
  // Connects the parent device if needed; false with `error` set when it cannot be connected or its
  // environment is refused.
  bool ConnectDevice(std::string& error);
  // Sends the Vantor environment when it changed; false when the device is not connected or the send or
  // the environment was refused.
  bool RefreshDutAdaptorEnvParam();

  bool IsEnvChanged() const { return m_envChanged; }

 private:
  void OnOptionPropertyChangeDelegate(::kel::framework::CScriptable* source, ::kel::framework::PropId id);

  bool m_envChanged = false;
  ::kel::framework::PropertyChangeDelegate m_optionPropertyDelegate;
  CVantorEnvironmentWatch m_environmentWatch;
};

// The assistant child of `device`, or null (also for a null device).
CExternalDeviceAssistant* AssistantOf(::kel::framework::CScriptable* device);
// Brings `device` up to date on the Device Vantor through its assistant, when it has one: what a command
// does before it addresses the device's session. A null device is left alone.
void ApplyDevice(::kel::framework::CScriptable* device);
// Writes why `device` has no connection to the Device Vantor (its messenger's reason, such as "the Device
// Vantor at HOST:PORT is not reachable: Connection refused") at Error on the user logger: for failures
// whose own texts have no room for it. Nothing when the device is connected or no reason is known.
void LogVantorConnectionFailure(const ::kel::core::CExternalDevice& device);

}  // namespace configurator
}  // namespace kel
