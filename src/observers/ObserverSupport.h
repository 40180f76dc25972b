#pragma once
// What the device observers share: finding their session, running a stop command for it on the calling
// thread, following the session's started state, and the local time stamp of a notification. Under the
// task hold.
#include <cstdint>
#include <string>

#include "kelhost/Delegate.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ModelTypes.h"
#include "lynrpc/lynrpc.h"

namespace kel {
namespace configurator {

class CEDCObjectObserver;
class CExternalDeviceSession;

namespace observer_support {

// The live session of `handle`, or null (also for an object of another class or one being deleted).
CExternalDeviceSession* FindSession(uint32_t handle);

// Creates the stop command of `commandClass` through the host, resets it, targets only `sessionHandle`
// over its handle list `handleListId`, runs it to its end and deletes it. Returns its error text, empty
// when it passed.
std::string RunStopCommand(::kel::framework::ClassId commandClass, ::kel::framework::PropId handleListId,
                           uint32_t sessionHandle);

// The stop command that ends an observer's subscription, and what its warning calls the subscription.
struct StopCommandRef {
  ::kel::framework::ClassId commandClass;
  ::kel::framework::PropId handleListId;
  const char* what;
};

// Runs `stop` for the observer's session on the calling thread and warns "<name>: stopping the <what>
// failed: <error>" when it fails. Status is STOPPED afterwards unless the observer was deleted meanwhile.
void StopObserver(CEDCObjectObserver& observer, const StopCommandRef& stop);

// An observer's EDC_SESSION_STATE reaction: a closed session stops a subscription not yet stopped.
void StopOnSessionClosed(CEDCObjectObserver& observer, const StopCommandRef& stop);

// An observer's registration: the base registration, then `delegate` gets the session's started-state
// changes. False also when the session is gone.
bool RegisterWatchingSession(CEDCObjectObserver& observer, uint32_t sessionHandle, lynrpc::Message& request,
                             const std::string& name, std::string& error,
                             ::kel::framework::Delegate<void()>& delegate);

// An observer's deletion: a running subscription is ended with the delete request `buildDelete` makes,
// then the session stops calling `delegate`. False, and the session still watched, when ending failed.
bool UnregisterForDelete(CEDCObjectObserver& observer, void (*buildDelete)(lynrpc::Message&, uint32_t),
                         ::kel::framework::Delegate<void()>& delegate);

// The failure statuses of a data notification: warns naming `testCaseFile`, and stops the observer when
// the session is not open. False for any other status.
bool HandleFailureStatus(CEDCObjectObserver& observer, int errNo, const std::string& testCaseFile,
                         const std::string& errorInfo, const StopCommandRef& stop);

// Reports a notification of `msgType` that carries no data.
void LogUnexpectedMsgType(CExternalDeviceSession& session, int32_t msgType);

// The current local time as "%Y-%m-%d %H:%M:%S".
std::string LocalTimestamp();

// The session's parent device, or null.
::kel::core::CExternalDevice* DeviceOf(CExternalDeviceSession& session);

// The device's mandatory observer child of class T, or null when it is missing.
template <typename T>
T* ObserverOf(::kel::core::CExternalDevice& device) {
  return ::kel::framework::ConvertToType<T>(device.GetObject(T::CLASS_ID, ::kel::framework::ParentChild));
}

// Brings the device up to date on the Device Vantor through its assistant, when it has one.
void ApplyDevice(::kel::core::CExternalDevice& device);

}  // namespace observer_support
}  // namespace configurator
}  // namespace kel
