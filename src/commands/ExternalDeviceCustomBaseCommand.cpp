#include "commands/ExternalDeviceCustomBaseCommand.h"

#include <exception>
#include <vector>

#include "commands/CommandPropertyTags.h"
#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/Exceptions.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/Project.h"
#include "kelhost/ResourceFormatter.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/ValidationContext.h"
#include "messaging/DeviceVantorMessages.h"
#include "messaging/ExternalDeviceCommandHelper.h"
#include "options/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustomCommandBaseResults.h"
#include "results/ResultLookup.h"
#include "sessions/ExternalDeviceAssistant.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDeviceCustomBaseCommand", "ExternalDevicePassFailCommand",
              "ExternalDeviceCustomCommand's Base Class", kAbstractClass);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceCustomBaseCommand, EDC_CUSTOM_BASE_COMMAND_PROPERTIES)

const AttributeDef kClassAttributes[] = {
    {Attr::CommandCategory, "Device Vantor"},
};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_ABSTRACT_META_CLASS(CExternalDeviceCustomBaseCommand, CExternalDevicePassFailCommand, kClassTable)

namespace {

using ::kel::framework::ClassId;
using ::kel::framework::CScriptable;

CExternalDeviceCustomCommandBaseResults* FindOrMakeResults(CExternalDeviceSession& session,
                                                           ClassId resultClass) {
  return FindOrMakeResultChild<CExternalDeviceCustomCommandBaseResults>(session, resultClass);
}

}  // namespace

CExternalDeviceCustomBaseCommand::CExternalDeviceCustomBaseCommand() {
  m_responseHandler = ::kel::framework::MakeDelegate(this, &CExternalDeviceCustomBaseCommand::OnMsgResponse);
}

bool CExternalDeviceCustomBaseCommand::OnInit() {
  ::kel::framework::CollectionProperty<uint32_t>& handles = GetHandleList();
  handles.Clear();
  ::kel::framework::CProject* project = ::kel::framework::CProject::GetCurrentActiveInstance();
  if (project != nullptr) handles.Add(project->GetObjectHandle());
  SetWaitTime(120);
  return true;
}

bool CExternalDeviceCustomBaseCommand::CustomizedRun(uint8_t commandType, ClassId resultClass) {
  // Every request's context names the result class, which handlers only read: one for the whole run. It
  // outlives the engine, whose deletion drops every reply still outstanding, also when the run stops early
  // with a command error.
  uint32_t resultClassContext = resultClass;
  return RunForEachSession(
      GetConstHandleList(), GetWaitTime(), EndLog::AfterCheck,
      [&](CExternalDeviceSession* session, CExternalDeviceCommandHelper& engine) {
        auto* device = ::kel::framework::ConvertToType<::kel::core::CExternalDevice>(session->GetParent());
        if (device != nullptr) {
          auto* assistant = ::kel::framework::ConvertToType<CExternalDeviceAssistant>(
              device->GetObject(CExternalDeviceAssistant::CLASS_ID));
          if (assistant != nullptr) assistant->OnApply();
        }

        const std::string testCase = CExternalDeviceOption::GetTemplateFileName(session, commandType);
        if (testCase.empty()) {
          SetPassFailState(PASS_FAIL_STATE_FAILED);
          const std::string text = ::kel::framework::ResourceFormatter(RES_NO_TEST_CASE_FILE)
                                   << CExternalDeviceOption::GetCmdTypeName(commandType)
                                   << (device != nullptr ? device->GetDeviceType() : std::string());
          SetStatus(text);
          throw ::kel::framework::CCommandErrorException(text);
        }

        lynrpc::Message request;
        BuildCustomizedCommandMessage(request, session->GetObjectHandle(), testCase, GetWaitTime());
        engine.SendAsyncMessage(session, request, &m_responseHandler, &resultClassContext);
      });
}

void CExternalDeviceCustomBaseCommand::OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply,
                                                     void* context) {
  if (session == nullptr) return;
  bool ok = false;
  std::string errorInfo;
  uint16_t columnCount = 0;
  std::vector<std::string> entries;
  try {
    if (reply == nullptr) throw ::kel::framework::CKelRunTimeError("no reply message");
    ReadReturnReply(*reply, ok, errorInfo);
    // A failed reply need not carry the columns (a lost connection answers with Return and ErrorInfo only).
    if (ok) ReadCustomizedCommandReply(*reply, ok, errorInfo, columnCount, entries);
  } catch (const std::exception& e) {
    ok = false;
    errorInfo = std::string("Malformed reply from the Device Vantor: ") + e.what();
  }

  if (ok && context == nullptr) {
    EDC_LOG_WARN(GetName() << "::OnMsgResponse: reply without result class for session "
                           << session->GetName());
    ok = false;
    errorInfo = "Reply without result class";
  }
  if (!ok) {
    m_commandErrorText = errorInfo;
    session->FailCommand(errorInfo);
    return;
  }

  const ClassId resultClass = *static_cast<const uint32_t*>(context);
  CExternalDeviceCustomCommandBaseResults* results = nullptr;
  try {
    results = FindOrMakeResults(*session, resultClass);
  } catch (const std::exception& e) {
    EDC_LOG_ERROR(GetName() << "::OnMsgResponse: cannot make the result object: " << e.what());
  }
  if (results == nullptr) {
    m_commandErrorText = "Cannot keep the results of session " + session->GetName();
    session->FailCommand(m_commandErrorText);
    return;
  }

  results->SetCommandColumns(columnCount, entries);
  session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
  m_commandErrorText.clear();
}

}  // namespace configurator
}  // namespace kel
