/*
 * Routes result subscriptions to the registered handler that serves their result type. A
 * registration stores the handler with its type list, and a successful Subscribe maps a fresh id
 * to that handler; later updates and cancellations go through the id alone. Subscribing, updating
 * and unsubscribing each end in Refresh, which has the handler bring its results up to date.
 */
#include "kelhost/ResultModule.h"

#include <algorithm>

#include "kelhost/Exceptions.h"

namespace kel {
namespace framework {

CResultModule& CResultModule::Instance() {
  // Never destroyed: handlers of plug-ins and static objects may still reach it at exit.
  static CResultModule* s_instance = new CResultModule();
  return *s_instance;
}

void CResultModule::RegisterResultHandler(CResultHandler* handler, bool takeOwnership) {
  if (handler == nullptr) throw CKelLogicError("Cannot register a null result handler");
  // A repeated registration is ignored, so the ownership flag of the first one stays in force.
  for (const Registration& r : m_handlers)
    if (r.handler == handler) return;
  // The type list is read once here; lookups use this copy and do not ask the handler again.
  m_handlers.push_back({handler, takeOwnership, handler->GetResultTypeVector()});
}

bool CResultModule::UnregisterResultHandler(CResultHandler* handler) {
  auto it = std::find_if(m_handlers.begin(), m_handlers.end(),
                         [&](const Registration& r) { return r.handler == handler; });
  if (it == m_handlers.end()) return false;
  const bool owned = it->owned;
  m_handlers.erase(it);
  // Subscriptions of the handler go before it may be deleted, so no id is left pointing at freed
  // memory. Their ids then yield false from UpdateSubscription.
  for (auto s = m_subscriptions.begin(); s != m_subscriptions.end();)
    s = s->second == handler ? m_subscriptions.erase(s) : std::next(s);
  if (owned) delete handler;
  return true;
}

std::vector<CResultHandler*> CResultModule::GetResultHandlers() const {
  std::vector<CResultHandler*> out;
  for (const Registration& r : m_handlers) out.push_back(r.handler);
  return out;
}

CResultHandler* CResultModule::FindResultHandler(const ResultType& type) const {
  // Registration order decides: if two handlers list the same type, the earlier one gets it.
  for (const Registration& r : m_handlers)
    if (std::find(r.types.begin(), r.types.end(), type) != r.types.end()) return r.handler;
  return nullptr;
}

uint32_t CResultModule::Subscribe(const ResultSubscription& subscription) {
  CResultHandler* handler = FindResultHandler(subscription.GetResultType());
  // 0 means that no handler serves the type; callers use it as "not subscribed".
  if (handler == nullptr) return 0;
  const uint32_t id = ++m_lastId;
  m_subscriptions[id] = handler;
  handler->HandleSubscribe(subscription, id);
  Refresh(*handler);
  return id;
}

bool CResultModule::UpdateSubscription(uint32_t id, const ResultSubscription& subscription) {
  CResultHandler* handler = GetSubscriptionHandler(id);
  if (handler == nullptr) return false;
  handler->UpdateSubscription(subscription, id);
  Refresh(*handler);
  return true;
}

bool CResultModule::Unsubscribe(uint32_t id) {
  CResultHandler* handler = GetSubscriptionHandler(id);
  if (handler == nullptr) return false;
  // Erased before the handler is told, so a nested call with this id finds nothing.
  m_subscriptions.erase(id);
  handler->HandleUnsubscribe(id);
  Refresh(*handler);
  return true;
}

void CResultModule::Refresh(CResultHandler& handler) {
  handler.PreUpdateSubscription();
  handler.UpdateSubscription();
  handler.PostUpdateSubscription();
}

CResultHandler* CResultModule::GetSubscriptionHandler(uint32_t id) const {
  auto it = m_subscriptions.find(id);
  return it == m_subscriptions.end() ? nullptr : it->second;
}

}  // namespace framework
}  // namespace kel
