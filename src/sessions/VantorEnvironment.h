#pragma once
// What the device assistant and the dummy device share about the Vantor environment: watching the options
// that make it up, and the synchronous requests they send on a device's messenger. Under the task hold.
#include <string>

#include "kelhost/ExternalDevice.h"
#include "kelhost/ModelTypes.h"
#include "kelhost/Scriptable.h"
#include "lynrpc/lynrpc.h"

namespace kel {
namespace configurator {

// Registers an owner's delegate with the current project's options object for the properties that make up
// the Vantor environment (ApplicationFileName, TclLibPath), and unregisters it again. The options outlive
// devices, so the owner must Stop before it dies.
class CVantorEnvironmentWatch {
 public:
  // False when the project has no options object.
  bool Start(const ::kel::framework::PropertyChangeDelegate& delegate);
  void Stop(const ::kel::framework::PropertyChangeDelegate& delegate);

 private:
  ::kel::framework::StcHandle m_options = ::kel::framework::NULL_STCHANDLE;
};

// Sends `request` on the device's messenger and waits for the reply (the manager's default bound). False,
// after the Info line "send message <name> failed ", when it cannot be sent; otherwise `ret` and `errorInfo`
// hold the reply's Return and ErrorInfo (a reply that cannot be read counts as refused, with its reason).
bool SendSyncReturnRequest(::kel::core::CExternalDevice& device, const lynrpc::Message& request, bool& ret,
                           std::string& errorInfo);

// "Dut_1.ConfigDeviceVantor" with the current options' values, sent as above.
bool SendVantorEnvironment(::kel::core::CExternalDevice& device, bool& ret, std::string& errorInfo);

}  // namespace configurator
}  // namespace kel
