#include "commands/ExternalDevicePortStatsStopCommand.h"

#include "commands/CommandPropertyTags.h"
#include "commands/ExternalDevicePassFailCommand.h"
#include "commands/ExternalDevicePortStatsStartCommand.h"
#include "commands/ObserverCommandRun.h"
#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/CommandStatusManager.h"
#include "kelhost/Exceptions.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/Project.h"
#include "kelhost/ResourceFormatter.h"
#include "messaging/DeviceVantorMessages.h"
#include "observers/EDCPortStatsObject.h"
#include "observers/ObserverSupport.h"
#include "options/ExternalDeviceOption.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDevicePortStatsStopCommand", "framework.Command", "Stop Port Stats", kCreatableClass);

EDC_PROPERTY_DEFS(kProperties, CExternalDevicePortStatsStopCommand, EDC_PORT_STATS_STOP_COMMAND_PROPERTIES)

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Stop port statistic polling on external device."},
};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDevicePortStatsStopCommand, ::kel::framework::CCommand, kClassTable)

bool CExternalDevicePortStatsStopCommand::OnInit() {
  // The default target is the active project, the same as for the start command, so the two pair
  // up without editing the list. With no project the list is left empty.
  GetHandleList().Clear();
  if (auto* project = ::kel::framework::CProject::GetCurrentActiveInstance())
    GetHandleList().Add(project->GetObjectHandle());
  return true;
}

void CExternalDevicePortStatsStopCommand::DoRun() {
  EDC_LOG_DEBUG(GetName() << "::DoPassFailRun: Begin.");
  const bool resolved = ForEachSessionObserver<CEDCPortStatsObject>(
      GetConstHandleList(), GetName(), "EDCPortStatsObject",
      [&](CExternalDeviceSession& session, ::kel::core::CExternalDevice& device,
          CEDCPortStatsObject& observer) {
        ::kel::framework::CCommandStatusManager& status = ::kel::framework::CCommandStatusManager::Instance();
        // The reverse of the pair set by the start command: start true, stop false. After the step
        // of either command just one of the two is true for the session.
        status.SetCommandStatus(session.GetObjectHandle(), CExternalDevicePortStatsStartCommand::CLASS_ID,
                                true);
        status.SetCommandStatus(session.GetObjectHandle(), CExternalDevicePortStatsStopCommand::CLASS_ID,
                                false);

        lynrpc::Message request;
        // The observer's handle is the only key given to this message, so it has to be the handle
        // that the start request carried.
        BuildDeletePortStatsNotificationMessage(request, observer.GetObjectHandle());
        std::string error;
        if (!observer.Unregister(request, error))
          throw ::kel::framework::CCommandErrorException(
              " failed to unregister port stats request to external device:" + device.GetName() +
              "error: " + error);
      });
  // An unresolved handle list ends the run without the end line in the log.
  if (!resolved) return;
  EDC_LOG_DEBUG(GetName() << "::DoPassFailRun: End.");
}

}  // namespace configurator
}  // namespace kel
