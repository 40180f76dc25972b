#include "observers/EDCPortStatusNotification.h"

#include "frame/Logging.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "EDCPortStatusNotification"},
                               {"baseClass", "EDCObjectObserver"},
                               {"canCreate", "true"},
                               {"isInternal", "true"},
                               {"noSave", "true"},
                               {nullptr, nullptr}};

// Every ExternalDeviceSession has exactly one.
const TagEntry kParentConfigTags[] = {{"name", "ParentConfig"},
                                      {"type", "ParentChild"},
                                      {"srcClassRef", "ExternalDeviceSession"},
                                      {"dstClassRef", "EDCPortStatusNotification"},
                                      {"minOccurs", "1"},
                                      {"maxOccurs", "1"},
                                      {nullptr, nullptr}};
const RelationDef kRelations[] = {{CEDCPortStatusNotification::REL_PARENT_CONFIG, kParentConfigTags}};

const ClassTable kClassTable = {kClassTags, {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CEDCPortStatusNotification, CEDCObjectObserver, kClassTable)

CEDCPortStatusNotification::CEDCPortStatusNotification() {
  m_notifyDelegate = ::kel::framework::MakeDelegate(this, &CEDCPortStatusNotification::OnNotifyMsg);
}

bool CEDCPortStatusNotification::SendRegisterMsg() {
  EDC_LOG_DEBUG(GetName() << "::SendRegisterMsg: Begin.");
  EDC_LOG_DEBUG(GetName() << "::SendRegisterMsg: End.");
  return true;
}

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
