/*
 * Registers a session's observer class with the meta system and gives it handlers that only write
 * debug lines. The constructor binds the inherited delegate to OnNotifyMsg, so a notification that
 * arrives there is traced and dropped. The handlers keep no state, so they may be called in any
 * order.
 */
#include "observers/EDCPortStatusNotification.h"

#include "frame/Logging.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags =
    ClassTags("EDCPortStatusNotification", "EDCObjectObserver", kInternalClass);

// Every ExternalDeviceSession has exactly one.
constexpr RelationTagTable kParentConfigTags = RelationTags(
    "ParentConfig", "ParentChild", "ExternalDeviceSession", "EDCPortStatusNotification", "1", "1");
const RelationDef kRelations[] = {{CEDCPortStatusNotification::REL_PARENT_CONFIG, kParentConfigTags.data()}};

// The empty lists are positional: this class adds no enumerations or properties, only the parent
// relation.
const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CEDCPortStatusNotification, CEDCObjectObserver, kClassTable)

CEDCPortStatusNotification::CEDCPortStatusNotification() {
  // OnNotifyMsg is virtual, so a derived class that overrides it receives the notifications
  // without binding again.
  m_notifyDelegate = ::kel::framework::MakeDelegate(this, &CEDCPortStatusNotification::OnNotifyMsg);
}

bool CEDCPortStatusNotification::SendRegisterMsg() {
  EDC_LOG_DEBUG(GetName() << "::SendRegisterMsg: Begin.");
  EDC_LOG_DEBUG(GetName() << "::SendRegisterMsg: End.");
  return true;
}

// Nothing was registered, so there is nothing to take back here.
bool CEDCPortStatusNotification::SendUnregisterMsg() {
  EDC_LOG_DEBUG(GetName() << "::SendUnregisterMsg: Begin.");
  EDC_LOG_DEBUG(GetName() << "::SendUnregisterMsg: End.");
  return true;
}

void CEDCPortStatusNotification::OnNotifyMsg(uint16_t status, lynrpc::Message* notification, void* context) {
  (void)status, (void)notification, (void)context;
  EDC_LOG_DEBUG(GetName() << "::OnNotifyMsg: Begin.");
  EDC_LOG_DEBUG(GetName() << "::OnNotifyMsg: End.");
}

void CEDCPortStatusNotification::OnSessionStateModified() {
  EDC_LOG_DEBUG(GetName() << "::OnSessionStateModified: Begin.");
  EDC_LOG_DEBUG(GetName() << "::OnSessionStateModified: End.");
}

}  // namespace configurator
}  // namespace kel
