#include "commands/ExternalDevicePassFailCommand.h"

#include <exception>
#include <memory>

#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/Exceptions.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/Project.h"
#include "kelhost/ResourceFormatter.h"
#include "kelhost/ScriptableLocator.h"
#include "kelhost/TaskManager.h"
#include "library/ExternalDeviceOption.h"
#include "messaging/DeviceVantorMessages.h"
#include "sessions/ExternalDeviceCommandHelper.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDevicePassFailCommand", "framework.PassFailCommand", kAbstractClass);

const AttributeDef kClassAttributes[] = {
    {Attr::CommandCategory, "Device Vantor"},
};

const ClassTable kClassTable = {kClassTags.data(), {}, {}, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_ABSTRACT_META_CLASS(CExternalDevicePassFailCommand, ::kel::framework::CPassFailCommand,
                               kClassTable)

namespace {

using ::kel::framework::CScriptable;

bool IsBeingDeleted(const CScriptable& obj) {
  return obj.GetObjectState() == ::kel::framework::STATE_DELETED;
}

}  // namespace

ExternalDeviceSessionSet GetSessionsFromHandleList(
    const ::kel::framework::CollectionProperty<uint32_t>& handles,
    ::kel::framework::CBaseValidationContext& ctx, const std::string& commandName) {
  ExternalDeviceSessionSet sessions;
  std::string errors;
  if (handles.IsEmpty()) {
    errors = commandName + ": The handle list cannot be empty.";
  } else {
    // Let other tasks run before the objects are examined.
    ::kel::framework::CTaskManager::Instance().CtmYield(0, nullptr, false);

    for (uint32_t handle : handles) {
      CScriptable* obj = ::kel::framework::CHandleRegistry::FindObject(handle);
      if (obj == nullptr) {
        errors += commandName + ": Invalid command input property - handle (" + std::to_string(handle) + ")";
      } else if (obj->IsTypeOf(::kel::framework::CProject::CLASS_ID)) {
        if (handles.Count() > 1) {
          errors += commandName + ": Project handle should be the only handle in the command list, skipping.";
          continue;
        }
        // The active project, whichever project the handle names.
        ::kel::framework::ScriptableVec found;
        const bool located =
            ::kel::framework::CScriptableLocator::GetObjects(found, CExternalDeviceSession::CLASS_ID);
        std::size_t added = 0;
        for (CScriptable* s : found) {
          if (auto* session = ::kel::framework::ConvertToType<CExternalDeviceSession>(s)) {
            sessions.insert(session);
            ++added;
          }
        }
        if (!located || added == 0)
          errors += commandName + ": No session was found under project (" +
                    std::to_string(obj->GetObjectHandle()) + ")";
      } else if (obj->IsTypeOf(::kel::core::CExternalDevice::CLASS_ID) && !IsBeingDeleted(*obj)) {
        auto* session = ::kel::framework::ConvertToType<CExternalDeviceSession>(
            obj->GetObject(CExternalDeviceSession::CLASS_ID));
        if (session != nullptr)
          sessions.insert(session);
        else
          errors += commandName + ": No session was found under ExternalDevice (" +
                    std::to_string(obj->GetObjectHandle()) + ")";
      } else if (obj->IsTypeOf(CExternalDeviceSession::CLASS_ID) && !IsBeingDeleted(*obj)) {
        auto* session = ::kel::framework::ConvertToType<CExternalDeviceSession>(obj);
        if (session != nullptr)
          sessions.insert(session);
        else
          errors += commandName + ": Invalid session handle (" + std::to_string(handle) + ")";
      } else {
        errors += commandName + ": Invalid command input property - handle (" + std::to_string(handle) +
                  "). Acceptable object types are Project, ExternalDevice and ExternalDeviceSession.";
      }
    }
    if (errors.empty()) return sessions;
  }

  ctx.AddValidationError(std::string("ExternalDevicePassFailCommand.cpp:") + std::to_string(__LINE__),
                         commandName + " :" + errors);
  throw ::kel::framework::CCommandErrorException(errors);
}

std::string NoTestCaseText(uint8_t commandType, const ::kel::core::CExternalDevice* device) {
  return ::kel::framework::ResourceFormatter(RES_NO_TEST_CASE_FILE)
         << CExternalDeviceOption::GetCmdTypeName(commandType)
         << (device != nullptr ? device->GetDeviceType() : std::string());
}

void FailNoTestCase(::kel::framework::CCommand& command, uint8_t commandType,
                    const ::kel::core::CExternalDevice* device) {
  const std::string text = NoTestCaseText(commandType, device);
  command.SetStatus(text);
  throw ::kel::framework::CCommandErrorException(text);
}

bool CExternalDevicePassFailCommand::DoReset() {
  SetPassFailState(PASS_FAIL_STATE_NONE);
  return true;
}

void CExternalDevicePassFailCommand::CheckCmdResult(const ExternalDeviceSessionSet& sessions, bool& completed,
                                                    const std::string& errorText) {
  // An incomplete run fails on the engine's text alone; the sessions' own states are not
  // consulted.
  if (!completed) {
    SetPassFailState(PASS_FAIL_STATE_FAILED);
    throw ::kel::framework::CCommandErrorException(errorText);
  }
  CExternalDeviceSession* firstFailed = nullptr;
  // The set is ordered by pointer, so its first failed entry says nothing about time. The failure
  // order finds the earliest: of orders 7 and 3, the session with 3 is kept and supplies the
  // reason.
  for (CExternalDeviceSession* session : sessions) {
    if (session->GetCommandStatus() == CExternalDeviceSession::CMD_STATUS_SUCCEEDED) continue;
    // A reply that came and settled nothing.
    if (session->GetCommandStatus() != CExternalDeviceSession::CMD_STATUS_FAILED)
      session->FailCommand("its reply settled nothing");
    if (firstFailed == nullptr || session->GetCommandFailureOrder() < firstFailed->GetCommandFailureOrder())
      firstFailed = session;
  }
  if (firstFailed != nullptr) {
    completed = false;
    SetPassFailState(PASS_FAIL_STATE_FAILED);
    // The handlers' collected text may be empty (a refused send, a reply they could not read, or a later
    // success that cleared it): the first failure's reason stands in.
    throw ::kel::framework::CCommandErrorException(
        !m_commandErrorText.empty()
            ? m_commandErrorText
            : " Session " + firstFailed->GetName() + " got error:" + firstFailed->GetCommandFailure());
  }
  // With no sessions the state stays as it was, so an empty run is neither passed nor failed here.
  if (!sessions.empty()) SetPassFailState(PASS_FAIL_STATE_PASSED);
}

void CExternalDevicePassFailCommand::FailUnmappedTestCase(uint8_t commandType,
                                                          const ::kel::core::CExternalDevice* device) {
  SetPassFailState(PASS_FAIL_STATE_FAILED);
  FailNoTestCase(*this, commandType, device);
}

void CExternalDevicePassFailCommand::RecordFailedReply(CExternalDeviceSession* session,
                                                       const std::string& reason) {
  m_commandErrorText += " Session " + session->GetName() + " got error:" + reason;
  session->FailCommand(reason);
}

void CExternalDevicePassFailCommand::RecordLastFailedReply(CExternalDeviceSession* session,
                                                           const std::string& reason) {
  m_commandErrorText = reason;
  session->FailCommand(reason);
}

void CExternalDevicePassFailCommand::RecordReturnReply(CExternalDeviceSession* session,
                                                       const lynrpc::Message& reply) {
  const ReturnReply outcome = ReadReturnReply(reply);
  if (!outcome.ok) {
    RecordFailedReply(session, outcome.errorInfo);
    return;
  }
  SetStatus("Command Successful");
  session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
}

bool CExternalDevicePassFailCommand::RunForEachSession(
    const ::kel::framework::CollectionProperty<uint32_t>& handles, uint32_t waitTime, EndLog endLog,
    const SessionRequest& request) {
  EDC_LOG_DEBUG(GetName() << "::DoPassFailRun: Begin.");
  m_commandErrorText.clear();

  ::kel::framework::CBaseValidationContext ctx;
  ctx.SetGenerateActiveEvent(true);
  const ExternalDeviceSessionSet sessions = GetSessionsFromHandleList(handles, ctx, GetName());

  auto engine = std::make_unique<CExternalDeviceCommandHelper>();
  engine->m_waitTime = waitTime;
  for (CExternalDeviceSession* session : sessions) request(session, *engine);
  engine->Execute();

  bool completed = engine->m_isCompleted;
  if (endLog == EndLog::BeforeCheck) EDC_LOG_DEBUG(GetName() << "::DoPassFailRun: End.");
  CheckCmdResult(sessions, completed, engine->GetErrorText());
  if (endLog == EndLog::AfterCheck) EDC_LOG_DEBUG(GetName() << "::DoPassFailRun: End.");
  return completed;
}

}  // namespace configurator
}  // namespace kel
