#include "commands/ExternalDevicePortStatsStartCommand.h"

#include "commands/CommandPropertyTags.h"
#include "commands/ExternalDevicePassFailCommand.h"
#include "commands/ExternalDevicePortStatsStopCommand.h"
#include "commands/ObserverCommandRun.h"
#include "frame/Logging.h"
#include "kelhost/CommandStatusManager.h"
#include "kelhost/Exceptions.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/Project.h"
#include "kelhost/ResourceFormatter.h"
#include "library/ExternalDeviceOption.h"
#include "messaging/DeviceVantorMessages.h"
#include "observers/EDCPortStatsObject.h"
#include "observers/ObserverSupport.h"
#include "sessions/ExternalDeviceAssistant.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDevicePortStatsStartCommand", "framework.Command",
                                               "Start Port Stats", kCreatableClass);

EDC_PROPERTY_DEFS(kProperties, CExternalDevicePortStatsStartCommand, EDC_PORT_STATS_START_COMMAND_PROPERTIES)

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Start port statistic polling on external device."},
};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDevicePortStatsStartCommand, ::kel::framework::CCommand, kClassTable)

bool CExternalDevicePortStatsStartCommand::OnInit() {
  // Clearing first means a repeated init leaves one entry at most. Without an active project the
  // list stays empty.
  GetHandleList().Clear();
  if (auto* project = ::kel::framework::CProject::GetCurrentActiveInstance())
    GetHandleList().Add(project->GetObjectHandle());
  return true;
}

void CExternalDevicePortStatsStartCommand::DoRun() {
  EDC_LOG_DEBUG(GetName() << "::DoPassFailRun: Begin.");
  ForEachSessionObserver<CEDCPortStatsObject>(
      GetConstHandleList(), GetName(), "EDCPortStatsObject",
      [&](CExternalDeviceSession& session, ::kel::core::CExternalDevice& device,
          CEDCPortStatsObject& observer) {
        ApplyDevice(&device);

        ::kel::framework::CCommandStatusManager& status = ::kel::framework::CCommandStatusManager::Instance();
        status.SetCommandStatus(session.GetObjectHandle(), CExternalDevicePortStatsStartCommand::CLASS_ID,
                                false);
        status.SetCommandStatus(session.GetObjectHandle(), CExternalDevicePortStatsStopCommand::CLASS_ID,
                                true);

        const std::string testCase = CExternalDeviceOption::GetTemplateFileName(
            device.GetDeviceType(), CExternalDeviceOption::START_PORTSTATS);
        const bool vmware = session.GetSessionType() == CExternalDeviceSession::VMWARE;
        // VMware statistics need no recorded test case.
        if (!vmware && testCase.empty())
          throw ::kel::framework::CCommandErrorException(
              NoTestCaseText(CExternalDeviceOption::START_PORTSTATS, &device));
        const char* notifyName = vmware ? kDutPortStatsVmwareNotify : kDutPortStatsNotify;
        observer.SetTestCaseFile(testCase);

        lynrpc::Message request;
        BuildRequestPortStatsNotificationMessage(request, observer.GetObjectHandle(),
                                                 session.GetObjectHandle(), testCase, {}, true);
        std::string error;
        if (!observer.Register(session.GetObjectHandle(), request, notifyName, error)) {
          LogVantorConnectionFailure(device);
          throw ::kel::framework::CCommandErrorException(
              std::string(vmware ? "" : " ") + "failed to register port stats request to external device:" +
              device.GetName() + "error: " + error);
        }
      });
  EDC_LOG_DEBUG(GetName() << "::DoPassFailRun: End.");
}

}  // namespace configurator
}  // namespace kel
