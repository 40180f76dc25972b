/*
 * Keeps a delegate registered on the project's options object, and sends synchronous requests over
 * a device's messenger. The watch holds the options by handle, not by pointer, so Stop can find
 * out whether the object still exists before touching it. SendVantorEnvironment fills a request
 * from the current options and hands it to SendSyncReturnRequest. Callers have two results to test
 * there: the returned bool tells whether the exchange took place, and `ret` whether the other side
 * accepted the request.
 */
#include "sessions/VantorEnvironment.h"

#include <exception>

#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/ResourceFormatter.h"
#include "kelhost/RpcManager.h"
#include "library/ExternalDeviceOption.h"
#include "messaging/DeviceVantorMessages.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::framework::PropId;

// Start and Stop both walk this list, so a property added here is registered and unregistered
// alike.
constexpr PropId kEnvironmentProperties[] = {CExternalDeviceOption::PROP_APPLICATION_FILE_NAME,
                                             CExternalDeviceOption::PROP_TCL_LIB_PATH};

}  // namespace

bool CVantorEnvironmentWatch::Start(const ::kel::framework::PropertyChangeDelegate& delegate) {
  CExternalDeviceOption* options = CExternalDeviceOption::GetCurrentOptionObject();
  if (options == nullptr) return false;
  m_options = options->GetObjectHandle();
  for (PropId id : kEnvironmentProperties) options->RegisterPropertyChangeDelegate(id, delegate);
  return true;
}

void CVantorEnvironmentWatch::Stop(const ::kel::framework::PropertyChangeDelegate& delegate) {
  // Stop without a successful Start, or a second Stop, ends here.
  if (m_options == ::kel::framework::NULL_STCHANDLE) return;
  ::kel::framework::CScriptable* options = ::kel::framework::CHandleRegistry::FindObject(m_options);
  m_options = ::kel::framework::NULL_STCHANDLE;
  if (options == nullptr) return;
  for (PropId id : kEnvironmentProperties) options->UnregisterPropertyChangeDelegate(id, delegate);
}

bool SendSyncReturnRequest(::kel::core::CExternalDevice& device, const lynrpc::Message& request, bool& ret,
                           std::string& errorInfo) {
  ret = false;
  errorInfo.clear();
  lynrpc::Message reply;
  if (::kel::framework::CRpcManager::Instance().SendSyncMessage(&device, request, reply, 0) != 0) {
    EDC_LOG_INFO(
        ::kel::framework::ResourceFormatter::Format(RES_SEND_MESSAGE_FAILED, request.get_request_name()));
    return false;
  }
  try {
    const ReturnReply outcome = ReadReturnReply(reply);
    ret = outcome.ok;
    errorInfo = outcome.errorInfo;
  } catch (const std::exception& e) {
    // The function still returns true after this: the exchange took place, so the caller reports a
    // refusal with this text and not a failed send.
    ret = false;
    errorInfo = e.what();
  }
  return true;
}

bool SendVantorEnvironment(::kel::core::CExternalDevice& device, bool& ret, std::string& errorInfo) {
  CExternalDeviceOption* options = CExternalDeviceOption::GetCurrentOptionObject();
  lynrpc::Message request;
  // Without an options object the Tcl library path goes out empty; the other three values come
  // from static calls and need no object.
  BuildConfigDeviceVantorMessage(request, CExternalDeviceOption::GetWorkspace_TclStyle(),
                                 options != nullptr ? options->GetTclLibPath() : std::string(),
                                 CExternalDeviceOption::GetDeviceVantorPath(),
                                 CExternalDeviceOption::GetEdcScriptPath());
  return SendSyncReturnRequest(device, request, ret, errorInfo);
}

}  // namespace configurator
}  // namespace kel
