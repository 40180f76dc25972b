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
#include "sessions/ExternalDeviceAssistant.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace observer_support {

CExternalDeviceSession* FindSession(uint32_t handle) {
  auto* session = ::kel::framework::ConvertToType<CExternalDeviceSession>(
      ::kel::framework::CHandleRegistry::FindObject(handle));
  if (session == nullptr || session->IsDeleted()) return nullptr;
  return session;
}

std::string RunStopCommand(::kel::framework::ClassId commandClass, ::kel::framework::PropId handleListId,
                           uint32_t sessionHandle) {
  std::string error;
  ::kel::framework::CScriptable* made = nullptr;
  try {
    made = ::kel::framework::CScriptableCreator::Create(commandClass);
  } catch (const std::exception& e) {
    return e.what();
  }
  auto* command = ::kel::framework::ConvertToType<::kel::framework::CCommand>(made);
  if (command == nullptr) {
    if (made != nullptr) made->MarkDelete();
    return "cannot create the stop command";
  }
  // The command may release the task hold while it runs; its handle tells whether it is still there.
  const ::kel::framework::StcHandle handle = command->GetObjectHandle();
  try {
    command->Reset();
    command->Set(handleListId, std::vector<uint32_t>{sessionHandle});
    if (!command->Execute(false)) error = command->GetErrorText();
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (::kel::framework::CScriptable* alive = ::kel::framework::CHandleRegistry::FindObject(handle))
    alive->MarkDelete();
  return error;
}

void StopObserver(CEDCObjectObserver& observer, const StopCommandRef& stop) {
  const ::kel::framework::StcHandle self = observer.GetObjectHandle();
  const std::string name = observer.GetName();
  const std::string error = RunStopCommand(stop.commandClass, stop.handleListId, observer.GetSessionHandle());
  if (!error.empty()) EDC_LOG_WARN(name << ": stopping the " << stop.what << " failed: " << error);
  // The stop command may have released the task hold, and the observer may be gone since.
  if (::kel::framework::CHandleRegistry::FindObject(self) == &observer)
    observer.SetStatus(CEDCObjectObserver::STOPPED);
}

void StopOnSessionClosed(CEDCObjectObserver& observer, const StopCommandRef& stop) {
  EDC_LOG_DEBUG(observer.GetName() << "::OnSessionStateModified: Begin.");
  CExternalDeviceSession* session = FindSession(observer.GetSessionHandle());
  if (session == nullptr || observer.GetStatus() == CEDCObjectObserver::STOPPED) return;
  const std::string name = observer.GetName();
  if (!session->GetIsStarted()) StopObserver(observer, stop);
  EDC_LOG_DEBUG(name << "::OnSessionStateModified: End.");
}

bool RegisterWatchingSession(CEDCObjectObserver& observer, uint32_t sessionHandle, lynrpc::Message& request,
                             const std::string& name, std::string& error,
                             ::kel::framework::Delegate<void()>& delegate) {
  EDC_LOG_DEBUG(observer.GetName() << "::Register: Begin.");
  const bool result = observer.CEDCObjectObserver::Register(sessionHandle, request, name, error);
  if (result) {
    CExternalDeviceSession* session = FindSession(sessionHandle);
    if (session == nullptr) return false;
    session->RegisterDelegate(EDC_SESSION_STATE, delegate);
  }
  EDC_LOG_DEBUG(observer.GetName() << "::Register: End.");
  return result;
}

bool UnregisterForDelete(CEDCObjectObserver& observer, void (*buildDelete)(lynrpc::Message&, uint32_t),
                         ::kel::framework::Delegate<void()>& delegate) {
  bool result = true;
  if (observer.GetStatus() == CEDCObjectObserver::RUNNING) {
    lynrpc::Message request;
    buildDelete(request, observer.GetObjectHandle());
    std::string error;
    result = observer.Unregister(request, error);
  }
  // The session must not call back into an object that is going away.
  if (result) {
    if (CExternalDeviceSession* session = FindSession(observer.GetSessionHandle()))
      session->UnegisterDelegate(EDC_SESSION_STATE, delegate);
  }
  return result;
}

bool HandleFailureStatus(CEDCObjectObserver& observer, int errNo, const std::string& testCaseFile,
                         const std::string& errorInfo, const StopCommandRef& stop) {
  if (errNo == DUT_STATUS_SESSION_NOT_OPEN) {
    EDC_USER_LOG_WARN("Check " << testCaseFile
                               << " file, make sure to remove the session close/exit command in your test "
                                  "case file");
    StopObserver(observer, stop);
    return true;
  }
  if (errNo == DUT_STATUS_UNKNOWN_ERROR) {
    EDC_USER_LOG_WARN(testCaseFile << " got error:" << errorInfo);
    return true;
  }
  return false;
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
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

::kel::core::CExternalDevice* DeviceOf(CExternalDeviceSession& session) {
  return ::kel::framework::ConvertToType<::kel::core::CExternalDevice>(session.GetParent());
}

void ApplyDevice(::kel::core::CExternalDevice& device) {
  auto* assistant = ::kel::framework::ConvertToType<CExternalDeviceAssistant>(
      device.GetObject(CExternalDeviceAssistant::CLASS_ID));
  if (assistant != nullptr) assistant->OnApply();
}

}  // namespace observer_support
}  // namespace configurator
}  // namespace kel
