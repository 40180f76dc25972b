#include "commands/ExternalDeviceCustomPollingStopCommand.h"

#include "commands/CommandPropertyTags.h"
#include "commands/ExternalDevicePassFailCommand.h"
#include "commands/ObserverCommandRun.h"
#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/CommandStatusManager.h"
#include "kelhost/Exceptions.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/Project.h"
#include "kelhost/ResourceFormatter.h"
#include "messaging/DeviceVantorMessages.h"
#include "observers/EDCPollingObject.h"
#include "observers/ObserverSupport.h"
#include "options/ExternalDeviceOption.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceCustomPollingStopCommand", "framework.Command",
                                               "Stop Custom Polling Command", kCreatableClass);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceCustomPollingStopCommand,
                  EDC_CUSTOM_POLLING_STOP_COMMAND_PROPERTIES)

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Stop polling for custom test case on external device."},
};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustomPollingStopCommand, ::kel::framework::CCommand, kClassTable)

bool CExternalDeviceCustomPollingStopCommand::OnInit() {
  // Drops earlier targets, so the list holds the active project alone, or nothing when no project
  // is active.
  GetHandleList().Clear();
  if (auto* project = ::kel::framework::CProject::GetCurrentActiveInstance())
    GetHandleList().Add(project->GetObjectHandle());
  return true;
}

void CExternalDeviceCustomPollingStopCommand::DoRun() {
  EDC_LOG_DEBUG(GetName() << "::DoRun: Begin.");
  // The same observer class is asked for as in the start command, since its handle has to match
  // the one sent at registration.
  const bool resolved = ForEachSessionObserver<CEDCPollingObject>(
      GetConstHandleList(), GetName(), "EDCPollingObject",
      [&](CExternalDeviceSession&, ::kel::core::CExternalDevice& device, CEDCPollingObject& observer) {
        lynrpc::Message request;
        // The observer's handle is the only key in the request.
        BuildDeletePollingNotificationMessage(request, observer.GetObjectHandle());
        std::string error;
        // A refusal raises the command error with the device name and the text that Unregister
        // left in error.
        if (!observer.Unregister(request, error))
          throw ::kel::framework::CCommandErrorException(
              " failed to unregister polling request to external device:" + device.GetName() +
              "error: " + error);
      });
  // Unresolved targets end the run quietly, without the closing log line.
  if (!resolved) return;
  EDC_LOG_DEBUG(GetName() << "::DoRun: End.");
}

}  // namespace configurator
}  // namespace kel
