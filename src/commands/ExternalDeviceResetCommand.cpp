#include "commands/ExternalDeviceResetCommand.h"

#include "commands/CommandPropertyTags.h"
#include "frame/PluginResources.h"
#include "kelhost/Exceptions.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/Project.h"
#include "kelhost/ResourceFormatter.h"
#include "library/ExternalDeviceOption.h"
#include "messaging/DeviceVantorMessages.h"
#include "sessions/ExternalDeviceAssistant.h"
#include "sessions/ExternalDeviceCommandHelper.h"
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
  m_responseHandler = ResponseHandler(this, &CExternalDeviceResetCommand::OnMsgResponse);
}

bool CExternalDeviceResetCommand::OnInit() {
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
        ApplyDevice(device);

        const std::string testCase = CExternalDeviceOption::GetTemplateFileName(session, kCommandType);
        if (testCase.empty()) FailUnmappedTestCase(kCommandType, device);

        lynrpc::Message request;
        BuildResetMessage(request, session->GetObjectHandle(), testCase, GetWaitTime());
        engine.SendAsyncMessage(session, request, &m_responseHandler, nullptr, FailedReplyRecorder());
      });
}

void CExternalDeviceResetCommand::OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply,
                                                void* context) {
  (void)context;
  RecordReturnReply(session, *reply);
}

}  // namespace configurator
}  // namespace kel
