/*
 * Turns each custom-polling notification into column values on the session's result object. The
 * base class subscribes, routes messages to OnNotifyMsg and ends the subscription as kSubscription
 * describes. The handler finds the session, parses the message, lets HandleFailureStatus deal with
 * failure statuses, and only then writes results, so a malformed or failed message changes no
 * column.
 */
#include "observers/EDCPollingObject.h"

#include <exception>
#include <vector>

#include "frame/ClassIds.h"
#include "frame/LiveObject.h"
#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ResourceFormatter.h"
#include "kelhost/ScriptableCreator.h"
#include "messaging/DeviceVantorMessages.h"
#include "observers/ObserverSupport.h"
#include "results/ExternalDeviceCustomPollingCommandResults.h"
#include "results/ResultLookup.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("EDCPollingObject", "EDCObjectObserver", kInternalClass);

// Every core.ExternalDevice has exactly one.
constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "core.ExternalDevice", "EDCPollingObject", "1", "1");
const RelationDef kRelations[] = {{CEDCPollingObject::REL_PARENT_CONFIG, kParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CEDCPollingObject, CEDCObjectObserver, kClassTable)

namespace {

// The base constructor keeps a pointer to this table, so it has to have static lifetime.
const CEDCObjectObserver::Subscription kSubscription = {
    ids::CUSTOM_POLLING_STOP_COMMAND, ids::CUSTOM_POLLING_STOP_COMMAND_HANDLE_LIST, "custom polling",
    &BuildDeletePollingNotificationMessage};

using ::kel::framework::CScriptable;
using ::kel::framework::ResultChild;

// Columns a notification may fill.
constexpr std::size_t kMaxPollingColumns = 10;

// May return null, which the caller checks before writing.
CExternalDeviceCustomPollingCommandResults* FindOrMakeResults(CExternalDeviceSession& session) {
  return FindOrMakeResultChild<CExternalDeviceCustomPollingCommandResults>(
      session, CExternalDeviceCustomPollingCommandResults::CLASS_ID);
}

}  // namespace

CEDCPollingObject::CEDCPollingObject() : CEDCObjectObserver(kSubscription) {}

void CEDCPollingObject::OnNotifyMsg(uint16_t status, lynrpc::Message* notification, void* context) {
  (void)status, (void)context;
  EDC_LOG_DEBUG(GetName() << "::OnNotifyMsg: Begin.");
  CExternalDeviceSession* session = FindLive<CExternalDeviceSession>(m_sessionHandle);
  if (session == nullptr || notification == nullptr) return;
  // Taken while the object surely exists: HandleFailureStatus may run the stop command and end
  // this observer, and the last trace line uses only this copy.
  const std::string name = GetName();
  const int32_t msgType = notification->get_msg_type();

  if (msgType == kDutDataMsgType) {
    uint32_t notifierId = 0;
    std::string errorInfo;
    uint16_t columnCount = 0;
    std::vector<std::string> columns;
    int errNo = DUT_STATUS_NONE;
    // Parsing fills locals only, so an exception part-way leaves the results untouched. It is
    // caught here, so one bad message does not unwind into the caller.
    try {
      ReadPollingNotify(*notification, notifierId, errorInfo, columnCount, columns, errNo);
    } catch (const std::exception& e) {
      EDC_LOG_ERROR(name << "::OnNotifyMsg: malformed " << notification->get_request_name()
                         << " ignored: " << e.what());
      return;
    }
    // The session was looked up before this call and is used again only when no failure status was
    // handled, that is, when no stop command has run.
    if (!HandleFailureStatus(errNo, errorInfo)) {
      if (CExternalDeviceCustomPollingCommandResults* results = FindOrMakeResults(*session)) {
        // The smallest of the three limits wins, so the announced count is never trusted beyond
        // the strings received. A count of 12 with 4 strings writes columns 0 to 3; 15 with 15
        // strings writes 0 to 9. Columns past the limit are not written and keep what they held.
        for (std::size_t i = 0; i < columnCount && i < kMaxPollingColumns && i < columns.size(); ++i)
          results->SetCustomizedResult(static_cast<uint16_t>(i), columns[i]);
      }
    }
  } else {
    observer_support::LogUnexpectedMsgType(*session, msgType);
  }
  EDC_LOG_DEBUG(name << "::OnNotifyMsg: End.");
}

}  // namespace configurator
}  // namespace kel
