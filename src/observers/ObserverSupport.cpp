#include "observers/ObserverSupport.h"

#include <ctime>
#include <exception>
#include <vector>

#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/Command.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/ResourceFormatter.h"
#include "kelhost/ScriptableCreator.h"
#include "messaging/DeviceVantorMessages.h"
#include "observers/EDCObjectObserver.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace observer_support {

std::string RunStopCommand(::kel::framework::ClassId commandClass, ::kel::framework::PropId handleListId,
                           uint32_t sessionHandle) {
  std::string error;
  ::kel::framework::CScriptable* made = nullptr;
  try {
    // A throw here leaves nothing to delete, so the handler can return at once.
    made = ::kel::framework::CScriptableCreator::Create(commandClass);
  } catch (const std::exception& e) {
    return e.what();
  }
  auto* command = ::kel::framework::ConvertToType<::kel::framework::CCommand>(made);
  if (command == nullptr) {
    // An object of another class was still created, so it is deleted before the error is returned.
    if (made != nullptr) made->MarkDelete();
    return "cannot create the stop command";
  }
  // The command may release the task hold while it runs; its handle tells whether it is still there.
  const ::kel::framework::StcHandle handle = command->GetObjectHandle();
  try {
    command->Reset();
    command->Set(handleListId, std::vector<uint32_t>{sessionHandle});
    // Execute reports failure by its result or by throwing; both end in `error`, and control still
    // reaches the deletion below.
    if (!command->Execute(false)) error = command->GetErrorText();
  } catch (const std::exception& e) {
    error = e.what();
  }
  // Looks the command up again instead of using `command`, which may dangle if the object went
  // away during the run.
  if (::kel::framework::CScriptable* alive = ::kel::framework::CHandleRegistry::FindObject(handle))
    alive->MarkDelete();
  return error;
}

void LogUnexpectedMsgType(CExternalDeviceSession& session, int32_t msgType) {
  if (msgType == kDutErrorMsgType) {
    ::kel::core::CExternalDevice* device = DeviceOf(session);
    EDC_LOG_ERROR(::kel::framework::ResourceFormatter::Format(
        RES_UNKNOWN_MESSAGE_TYPE, device != nullptr ? device->ToMessengerString() : std::string(), msgType));
  } else {
    EDC_LOG_ERROR("unknow message type from LYN-RPC: " << msgType);
  }
}

std::string LocalTimestamp() {
  // Converted once a second: the text changes no faster, and the conversion is a visible part of the cost
  // of a notification of a few ports.
  thread_local std::time_t shown = static_cast<std::time_t>(-1);
  thread_local char text[32] = {};
  const std::time_t now = std::time(nullptr);
  if (now != shown) {
    std::tm local{};
    localtime_r(&now, &local);
    if (std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local) == 0) text[0] = '\0';
    shown = now;
  }
  return text;
}

std::string TraceName(const ::kel::framework::CScriptable& object) {
  ::kel::framework::BLLLogger* logger = GetContentLogger();
  if (logger == nullptr || !logger->IsEnabledFor(::kel::framework::LogLevel::Debug)) return std::string();
  return object.GetName();
}

::kel::core::CExternalDevice* DeviceOf(CExternalDeviceSession& session) {
  return ::kel::framework::ConvertToType<::kel::core::CExternalDevice>(session.GetParent());
}

}  // namespace observer_support
}  // namespace configurator
}  // namespace kel
