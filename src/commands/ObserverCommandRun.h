#pragma once
// The run skeleton the observer start and stop commands share. Runs on the command's thread under the
// task hold.
#include <string>

#include "commands/ExternalDevicePassFailCommand.h"
#include "kelhost/Exceptions.h"
#include "kelhost/ExternalDevice.h"
#include "observers/ObserverSupport.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {

// Resolves `handles` to sessions and hands each, with its device and the device's observer of class T,
// to `perSession(session, device, observer)`. A session without that observer throws, naming
// `observerName`; handles that do not resolve throw as GetSessionsFromHandleList says.
template <typename T, typename PerSession>
void ForEachSessionObserver(const ::kel::framework::CollectionProperty<uint32_t>& handles,
                            const std::string& commandName, const char* observerName, PerSession perSession) {
  ::kel::framework::CBaseValidationContext ctx;
  ctx.SetGenerateActiveEvent(true);
  for (CExternalDeviceSession* session : GetSessionsFromHandleList(handles, ctx, commandName)) {
    ::kel::core::CExternalDevice* device = observer_support::DeviceOf(*session);
    T* observer = device != nullptr ? observer_support::ObserverOf<T>(*device) : nullptr;
    if (observer == nullptr)
      throw ::kel::framework::CCommandErrorException("Session " + session->GetName() + " has no " +
                                                     observerName + " under its external device");
    perSession(*session, *device, *observer);
  }
}

}  // namespace configurator
}  // namespace kel
