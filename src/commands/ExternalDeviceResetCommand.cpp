#include "commands/ExternalDeviceResetCommand.h"

#include "commands/CommandPropertyTags.h"
#include "frame/PluginResources.h"
#include "kelhost/Exceptions.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/Project.h"
#include "kelhost/ResourceFormatter.h"
#include "messaging/DeviceVantorMessages.h"
#include "messaging/ExternalDeviceCommandHelper.h"
#include "options/ExternalDeviceOption.h"
#include "sessions/ExternalDeviceAssistant.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceResetCommand", "ExternalDevicePassFailCommand",
                                               "Reset External Device", kCreatableClass);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceResetCommand, EDC_RESET_COMMAND_PROPERTIES)

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Reset external device."},
};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceResetCommand, CExternalDevicePassFailCommand, kClassTable)

namespace {

using ::kel::core::CExternalDevice;
using ::kel::framework::ConvertToType;

// Wait of a new command, in seconds.
constexpr uint32_t kInitialWaitTimeSec = 360;
constexpr uint8_t kCommandType = CExternalDeviceOption::RESET;

}  // namespace

CExternalDeviceResetCommand::CExternalDeviceResetCommand() {
  // Bound once to this object. The engine receives the handler's address, so it must stay in place
  // until the run is over.
  m_responseHandler = ResponseHandler(this, &CExternalDeviceResetCommand::OnMsgResponse);
}

bool CExternalDeviceResetCommand::OnInit() {
  // A project handle makes all sessions of the active project targets. Without a project the list
  // is empty, and a run started that way ends in the exception of GetSessionsFromHandleList.
  GetHandleList().Clear();
  if (auto* project = ::kel::framework::CProject::GetCurrentActiveInstance())
    GetHandleList().Add(project->GetObjectHandle());
  SetWaitTime(kInitialWaitTimeSec);
  return true;
}

bool CExternalDeviceResetCommand::DoPassFailRun() {
  return RunForEachSession(
      GetConstHandleList(), GetWaitTime(), EndLog::AfterCheck,
      [this](CExternalDeviceSession* session, CExternalDeviceCommandHelper& engine) {
        auto* device = ConvertToType<CExternalDevice>(session->GetParent());
        if (device != nullptr) {
          // The assistant is optional: without a device or an assistant the reset still goes out.
          // Where there is one, it is applied before the message is built.
          if (auto* assistant = ConvertToType<CExternalDeviceAssistant>(
                  device->GetObject(CExternalDeviceAssistant::CLASS_ID)))
            assistant->OnApply();
        }

        const std::string testCase = CExternalDeviceOption::GetTemplateFileName(session, kCommandType);
        if (testCase.empty()) {
          // Set here because the throw bypasses CheckCmdResult, which otherwise sets the failed
          // state. One session without a test case ends the run for all of them, including those
          // later in the set.
          SetPassFailState(PASS_FAIL_STATE_FAILED);
          const std::string text = ::kel::framework::ResourceFormatter(RES_NO_TEST_CASE_FILE)
                                   << CExternalDeviceOption::GetCmdTypeName(kCommandType)
                                   << (device != nullptr ? device->GetDeviceType() : std::string());
          SetStatus(text);
          throw ::kel::framework::CCommandErrorException(text);
        }

        lynrpc::Message request;
        // The wait time given to the engine is also put in the message, so both sides work with
        // the same limit.
        BuildResetMessage(request, session->GetObjectHandle(), testCase, GetWaitTime());
        engine.SendAsyncMessage(session, request, &m_responseHandler, nullptr);
      });
}

void CExternalDeviceResetCommand::OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply,
                                                void* context) {
  (void)context;
  // No context is needed, as the outcome is stored on the session itself.
  RecordReturnReply(session, reply);
}

}  // namespace configurator
}  // namespace kel
