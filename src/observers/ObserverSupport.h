#pragma once
// What the device observers and their commands share: running a stop command for a session on the calling
// thread, the local time stamp of a notification, and the device's observers. Under the task hold.
#include <cstdint>
#include <string>

#include "kelhost/Delegate.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ModelTypes.h"
#include "kelhost/Scriptable.h"
#include "lynrpc/lynrpc.h"

namespace kel {
namespace configurator {

class CExternalDeviceSession;

namespace observer_support {

// Creates the stop command of `commandClass` through the host, resets it, targets only `sessionHandle`
// over its handle list `handleListId`, runs it to its end and deletes it. Returns its error text, empty
// when it passed.
std::string RunStopCommand(::kel::framework::ClassId commandClass, ::kel::framework::PropId handleListId,
                           uint32_t sessionHandle);

// Reports a notification of `msgType` that carries no data.
void LogUnexpectedMsgType(CExternalDeviceSession& session, int32_t msgType);

// The current local time as "%Y-%m-%d %H:%M:%S".
std::string LocalTimestamp();

// The object's name for its trace lines: empty unless the content logger writes Debug lines.
std::string TraceName(const ::kel::framework::CScriptable& object);

// The session's parent device, or null.
::kel::core::CExternalDevice* DeviceOf(CExternalDeviceSession& session);

// The device's mandatory observer child of class T, or null when it is missing.
template <typename T>
T* ObserverOf(::kel::core::CExternalDevice& device) {
  return ::kel::framework::ConvertToType<T>(device.GetObject(T::CLASS_ID, ::kel::framework::ParentChild));
}

}  // namespace observer_support
}  // namespace configurator
}  // namespace kel
