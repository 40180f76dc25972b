#include "commands/ExternalDeviceRefreshPortsStatusCommand.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/CommandPropertyTags.h"
#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/Exceptions.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/ResourceFormatter.h"
#include "messaging/DeviceVantorMessages.h"
#include "messaging/ExternalDeviceCommandHelper.h"
#include "options/ExternalDeviceOption.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceRefreshPortsStatusCommand", "framework.Command",
                                               "Refresh Ports Status", kCreatableClass);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceRefreshPortsStatusCommand,
                  EDC_REFRESH_PORTS_STATUS_COMMAND_PROPERTIES)

const AttributeDef kClassAttributes[] = {
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Refresh ports status from external device."},
    {Attr::RequireApplyToIL, "true"},
};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceRefreshPortsStatusCommand, ::kel::framework::CCommand, kClassTable)

namespace {

using ::kel::core::CExternalDevice;
using ::kel::core::CExternalDevicePort;
using ::kel::framework::CHandleRegistry;
using ::kel::framework::ConvertToType;

constexpr uint8_t kCommandType = CExternalDeviceOption::GET_PORTSTATUS;
constexpr const char kSessionNotOpenText[] =
    "Session isn't open, make sure ExternalDeviceSessionConnectCommand runs before refreshing port status";

using PortHandles = std::vector<uint32_t>;

}  // namespace

CExternalDeviceRefreshPortsStatusCommand::CExternalDeviceRefreshPortsStatusCommand() {
  // The engine is given the address of this handler, so it is a member that outlives the run
  // rather than a local.
  m_responseHandler = ResponseHandler(this, &CExternalDeviceRefreshPortsStatusCommand::OnMsgResponse);
}

bool CExternalDeviceRefreshPortsStatusCommand::Validate(::kel::framework::CBaseValidationContext& ctx) {
  (void)ctx;
  return true;
}

void CExternalDeviceRefreshPortsStatusCommand::DoRun() {
  EDC_LOG_DEBUG(GetName() << "::DoPassFailRun: Begin.");

  // The port handles per owning session, sessions in the order their first port is listed.
  std::vector<std::pair<CExternalDeviceSession*, PortHandles>> groups;
  // A handle drops out without a message when it finds no port, when the port's parent is not a
  // device, or when the device has no session.
  for (uint32_t handle : GetConstHandleList()) {
    auto* port = ConvertToType<CExternalDevicePort>(CHandleRegistry::FindObject(handle));
    if (port == nullptr) continue;
    auto* device = ConvertToType<CExternalDevice>(port->GetParent());
    if (device == nullptr) continue;
    auto* session =
        ConvertToType<CExternalDeviceSession>(device->GetObject(CExternalDeviceSession::CLASS_ID));
    if (session == nullptr) continue;
    // A linear search keeps the listed order, which a map keyed by pointer would lose. Ports a1,
    // b1, a2 of sessions A and B give A:[a1, a2] and B:[b1]; a port listed twice is kept twice.
    auto it = groups.begin();
    while (it != groups.end() && it->first != session) ++it;
    if (it == groups.end()) it = groups.insert(groups.end(), {session, PortHandles()});
    it->second.push_back(handle);
  }

  // Each request's handle list. They outlive the engine, whose deletion drops every reply still
  // outstanding, so none is lost after a time-out or a command error.
  std::vector<std::unique_ptr<PortHandles>> contexts;
  // Declared after contexts and so destroyed before it, on a throw as well as on a normal return.
  // Swapping the two would free the lists while a late reply could still use them.
  auto engine = std::make_unique<CExternalDeviceCommandHelper>();
  // The same value goes into each message below, so the engine's wait and the request agree.
  engine->m_waitTime = GetWaitTime();

  for (const auto& [session, handles] : groups) {
    auto* device = ConvertToType<CExternalDevice>(session->GetParent());
    const std::string deviceType = device != nullptr ? device->GetDeviceType() : std::string();
    const std::string testCase = CExternalDeviceOption::GetTemplateFileName(deviceType, kCommandType);
    // Tested before the test case, so a session that is not started costs a warning and the other
    // groups go on, even if its test case is missing too.
    if (!session->GetIsStarted()) {
      EDC_USER_LOG_WARN(kSessionNotOpenText);
      continue;
    }
    // This ends the whole refresh, not just the group: Execute is not reached, and the groups
    // after this one are not sent.
    if (session->GetSessionType() != CExternalDeviceSession::VMWARE && testCase.empty()) {
      const std::string text = ::kel::framework::ResourceFormatter(RES_NO_TEST_CASE_FILE)
                               << CExternalDeviceOption::GetCmdTypeName(kCommandType) << deviceType;
      SetStatus(text);
      throw ::kel::framework::CCommandErrorException(text);
    }
    lynrpc::Message request;
    BuildGetPortStatusMessage(request, session->GetObjectHandle(), testCase, GetWaitTime(), handles, true);
    // Each list has its own allocation, so the pointer handed to the engine stays valid when
    // contexts grows.
    contexts.push_back(std::make_unique<PortHandles>(handles));
    engine->SendAsyncMessage(session, request, &m_responseHandler, contexts.back().get());
  }

  // A refresh reports no pass or fail; after a time-out the ports keep their status.
  engine->Execute();

  EDC_LOG_DEBUG(GetName() << "::DoPassFailRun: End.");
}

void CExternalDeviceRefreshPortsStatusCommand::OnMsgResponse(CExternalDeviceSession* session,
                                                             lynrpc::Message* reply, void* context) {
  (void)session;
  const auto* handles = static_cast<const PortHandles*>(context);
  if (reply == nullptr || handles == nullptr) return;

  const int errNo = DutStatusFromText(reply->get_member_string(kDutMemberGroup, "ErrNo"));
  const std::string errorInfo = reply->get_member_string(kDutMemberGroup, "ErrorInfo");
  // Only this code and the unknown error below stop the handler; another value goes on to the
  // status list.
  if (errNo == DUT_STATUS_SESSION_NOT_OPEN) {
    EDC_USER_LOG_WARN(kSessionNotOpenText);
    return;
  }
  if (errNo == DUT_STATUS_UNKNOWN_ERROR) {
    EDC_USER_LOG_ERROR("Refresh port status got error:" << errorInfo);
    return;
  }

  // Read only now: an error reply need not carry the list.
  int ignoredErrNo = 0;
  std::string ignoredErrorInfo;
  std::vector<std::string> statuses;
  ReadGetPortStatusReply(*reply, ignoredErrNo, ignoredErrorInfo, statuses);
  // The shorter list sets the limit: with 3 handles and 2 statuses, the first two ports are
  // updated and the third keeps its text.
  for (std::size_t i = 0; i < handles->size() && i < statuses.size(); ++i) {
    // Looked up again by handle, since the port may have gone while the request was under way.
    if (auto* port = ConvertToType<CExternalDevicePort>(CHandleRegistry::FindObject((*handles)[i])))
      port->SetPortStatus(statuses[i]);
  }
  SetStatus("Refresh port status Successful");
}

}  // namespace configurator
}  // namespace kel
