#include "observers/EDCPollingObject.h"

#include <exception>
#include <vector>

#include "frame/ClassIds.h"
#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/HandleRegistry.h"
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

const TagEntry kClassTags[] = {{"name", "EDCPollingObject"}, {"baseClass", "EDCObjectObserver"},
                               {"canCreate", "true"},        {"isInternal", "true"},
                               {"noSave", "true"},           {nullptr, nullptr}};

// Every core.ExternalDevice has exactly one.
const TagEntry kParentConfigTags[] = {{"name", "ParentConfig"},
                                      {"type", "ParentChild"},
                                      {"srcClassRef", "core.ExternalDevice"},
                                      {"dstClassRef", "EDCPollingObject"},
                                      {"minOccurs", "1"},
                                      {"maxOccurs", "1"},
                                      {nullptr, nullptr}};
const RelationDef kRelations[] = {{CEDCPollingObject::REL_PARENT_CONFIG, kParentConfigTags}};

const ClassTable kClassTable = {kClassTags, {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CEDCPollingObject, CEDCObjectObserver, kClassTable)

namespace {

const observer_support::StopCommandRef kStop = {
    ids::CUSTOM_POLLING_STOP_COMMAND, ids::CUSTOM_POLLING_STOP_COMMAND_HANDLE_LIST, "custom polling"};

using ::kel::framework::CScriptable;
using ::kel::framework::ResultChild;

// Columns a notification may fill.
constexpr std::size_t kMaxPollingColumns = 10;

CExternalDeviceCustomPollingCommandResults* FindOrMakeResults(CExternalDeviceSession& session) {
  return FindOrMakeResultChild<CExternalDeviceCustomPollingCommandResults>(
      session, CExternalDeviceCustomPollingCommandResults::CLASS_ID);
}

}  // namespace

CEDCPollingObject::CEDCPollingObject() {
  m_notifyDelegate = ::kel::framework::MakeDelegate(this, &CEDCPollingObject::OnNotifyMsg);
  m_sessionStateDelegate = ::kel::framework::MakeDelegate(this, &CEDCPollingObject::OnSessionStateModified);
}

bool CEDCPollingObject::Register(uint32_t sessionHandle, lynrpc::Message& request, const std::string& name,
                                 std::string& error) {
  return observer_support::RegisterWatchingSession(*this, sessionHandle, request, name, error,
                                                   m_sessionStateDelegate);
}

void CEDCPollingObject::RunStopCommand() { observer_support::StopObserver(*this, kStop); }

void CEDCPollingObject::OnSessionStateModified() { observer_support::StopOnSessionClosed(*this, kStop); }

bool CEDCPollingObject::OnMarkDelete() {
  return observer_support::UnregisterForDelete(*this, &BuildDeletePollingNotificationMessage,
                                               m_sessionStateDelegate);
}

void CEDCPollingObject::OnNotifyMsg(uint16_t status, lynrpc::Message* notification, void* context) {
  (void)status, (void)context;
  EDC_LOG_DEBUG(GetName() << "::OnNotifyMsg: Begin.");
  CExternalDeviceSession* session = observer_support::FindSession(m_sessionHandle);
  if (session == nullptr || notification == nullptr) return;
  const std::string name = GetName();
  const int32_t msgType = notification->get_msg_type();

  if (msgType == kDutDataMsgType) {
    uint32_t notifierId = 0;
    std::string errorInfo;
    uint16_t columnCount = 0;
    std::vector<std::string> columns;
    int errNo = DUT_STATUS_NONE;
    try {
      ReadPollingNotify(*notification, notifierId, errorInfo, columnCount, columns, errNo);
    } catch (const std::exception& e) {
      EDC_LOG_ERROR(name << "::OnNotifyMsg: malformed " << notification->get_request_name()
                         << " ignored: " << e.what());
      return;
    }
    if (!observer_support::HandleFailureStatus(*this, errNo, m_testCaseFile, errorInfo, kStop)) {
      if (CExternalDeviceCustomPollingCommandResults* results = FindOrMakeResults(*session)) {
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
