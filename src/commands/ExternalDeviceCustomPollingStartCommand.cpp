#include "commands/ExternalDeviceCustomPollingStartCommand.h"

#include "commands/CommandPropertyTags.h"
#include "commands/ExternalDevicePassFailCommand.h"
#include "commands/ObserverCommandRun.h"
#include "frame/Logging.h"
#include "kelhost/CommandStatusManager.h"
#include "kelhost/Exceptions.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/Project.h"
#include "kelhost/ResourceFormatter.h"
#include "library/ExternalDeviceOption.h"
#include "messaging/DeviceVantorMessages.h"
#include "observers/EDCPollingObject.h"
#include "observers/ObserverSupport.h"
#include "sessions/ExternalDeviceAssistant.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceCustomPollingStartCommand", "framework.Command",
                                               "Start Custom Polling Command", kCreatableClass);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceCustomPollingStartCommand,
                  EDC_CUSTOM_POLLING_START_COMMAND_PROPERTIES)

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Start polling for custom test case on external device."},
};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustomPollingStartCommand, ::kel::framework::CCommand, kClassTable)

bool CExternalDeviceCustomPollingStartCommand::OnInit() {
  // Clearing first leaves exactly one target when a project is active. Without one the list stays
  // empty.
  GetHandleList().Clear();
  if (auto* project = ::kel::framework::CProject::GetCurrentActiveInstance())
    GetHandleList().Add(project->GetObjectHandle());
  SetAlias(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM_POLLING));
  return true;
}

bool CExternalDeviceCustomPollingStartCommand::Validate(::kel::framework::CBaseValidationContext& ctx) {
  // The request carries the interval in milliseconds as a uint32.
  constexpr uint32_t kMaxIntervalSec = 0xFFFFFFFFu / 1000u;
  // The division rounds down to 4294967 seconds, which gives 4294967000 ms and still fits. One
  // second more would wrap around in 32 bits to 704 ms.
  if (GetInterval() <= kMaxIntervalSec) return true;
  const std::string text = "Interval (second) must not exceed " + std::to_string(kMaxIntervalSec);
  ctx.AddValidationError(
      std::string("ExternalDeviceCustomPollingStartCommand.cpp:") + std::to_string(__LINE__),
      GetName() + " :" + text);
  SetStatus(text);
  return false;
}

void CExternalDeviceCustomPollingStartCommand::DoRun() {
  EDC_LOG_DEBUG(GetName() << "::DoRun: Begin.");
  ForEachSessionObserver<CEDCPollingObject>(
      GetConstHandleList(), GetName(), "EDCPollingObject",
      [&](CExternalDeviceSession& session, ::kel::core::CExternalDevice& device,
          CEDCPollingObject& observer) {
        ApplyDevice(&device);

        const std::string testCase = CExternalDeviceOption::GetTemplateFileName(
            device.GetDeviceType(), CExternalDeviceOption::CUSTOM_POLLING);
        if (testCase.empty())
          throw ::kel::framework::CCommandErrorException(
              NoTestCaseText(CExternalDeviceOption::CUSTOM_POLLING, &device));
        observer.SetTestCaseFile(testCase);

        lynrpc::Message request;
        BuildRequestPollingNotificationMessage(request, observer.GetObjectHandle(), GetInterval() * 1000u,
                                               session.GetObjectHandle(), testCase);
        std::string error;
        if (!observer.Register(session.GetObjectHandle(), request, kDutPollingNotify, error)) {
          LogVantorConnectionFailure(device);
          throw ::kel::framework::CCommandErrorException(
              " failed to register polling request to external device:" + device.GetName() +
              "error: " + error);
        }
      });
  EDC_LOG_DEBUG(GetName() << "::DoRun: End.");
}

}  // namespace configurator
}  // namespace kel
