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
#include "library/ExternalDeviceOption.h"
#include "messaging/DeviceVantorMessages.h"
#include "results/ExternalDeviceCustomCommandBaseResults.h"
#include "results/ResultLookup.h"
#include "sessions/ExternalDeviceAssistant.h"
#include "sessions/ExternalDeviceCommandHelper.h"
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
  // Emptied first, so that a repeated initialization does not add the project twice. Without an
  // active project the list stays empty.
  handles.Clear();
  ::kel::framework::CProject* project = ::kel::framework::CProject::GetCurrentActiveInstance();
  if (project != nullptr) handles.Add(project->GetObjectHandle());
  SetWaitTime(120);
  return true;
}

bool CExternalDeviceCustomBaseCommand::CustomizedRun(uint8_t commandType, ClassId resultClass) {
  // The replies of this run fill results of this class; set before any request goes out.
  m_resultClass = resultClass;
  return RunForEachSession(
      GetConstHandleList(), GetWaitTime(), EndLog::AfterCheck,
      [&](CExternalDeviceSession* session, CExternalDeviceCommandHelper& engine) {
        auto* device = ::kel::framework::ConvertToType<::kel::core::CExternalDevice>(session->GetParent());
        ApplyDevice(device);

        const std::string testCase = CExternalDeviceOption::GetTemplateFileName(session, commandType);
        if (testCase.empty()) FailUnmappedTestCase(commandType, device);

        lynrpc::Message request;
        BuildCustomizedCommandMessage(request, session->GetObjectHandle(), testCase, GetWaitTime());
        engine.SendAsyncMessage(session, request, &m_responseHandler, nullptr, LastFailedReplyRecorder());
      });
}

void CExternalDeviceCustomBaseCommand::OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply,
                                                     void* context) {
  (void)context;
  const CustomizedCommandReply outcome = ReadCustomizedCommandReply(*reply);
  if (!outcome.ok) {
    RecordLastFailedReply(session, outcome.errorInfo);
    return;
  }
  if (m_resultClass == 0) {
    EDC_LOG_WARN(GetName() << "::OnMsgResponse: reply without result class for session "
                           << session->GetName());
    RecordLastFailedReply(session, "Reply without result class");
    return;
  }

  CExternalDeviceCustomCommandBaseResults* results = nullptr;
  try {
    results = FindOrMakeResults(*session, m_resultClass);
  } catch (const std::exception& e) {
    EDC_LOG_ERROR(GetName() << "::OnMsgResponse: cannot make the result object: " << e.what());
  }
  if (results == nullptr) {
    RecordLastFailedReply(session, "Cannot keep the results of session " + session->GetName());
    return;
  }

  results->SetCommandColumns(outcome.columnCount, outcome.result);
  session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
  m_commandErrorText.clear();
}

}  // namespace configurator
}  // namespace kel
