#pragma once
// The host's result module: the registry of result handlers and the router of subscriptions. A handler
// is asked for its result types when registered; a subscription goes to the first handler that serves
// its type. Process-wide, never destroyed; every call is made under the task hold.
#include <cstdint>
#include <map>
#include <vector>

#include "kelhost/ResultHandler.h"

namespace kel {
namespace framework {

class CResultModule {
 public:
  static CResultModule& Instance();

  // Registers `handler` (the same one again is ignored). With `takeOwnership` the module deletes it when
  // it is unregistered; without, it must outlive its registration. Null throws CKelLogicError.
  void RegisterResultHandler(CResultHandler* handler, bool takeOwnership);
  // Forgets the handler and the subscriptions routed to it (without calling it). False when unknown.
  bool UnregisterResultHandler(CResultHandler* handler);
  std::vector<CResultHandler*> GetResultHandlers() const;
  // The handler of a type, or null.
  CResultHandler* FindResultHandler(const ResultType& type) const;

  // Hands a new subscription to its handler (HandleSubscribe, then the update) and returns its id; 0 when
  // no handler serves the type.
  uint32_t Subscribe(const ResultSubscription& subscription);
  // Changes a subscription (UpdateSubscription(subscription, id), then the update). False for an unknown id.
  bool UpdateSubscription(uint32_t id, const ResultSubscription& subscription);
  // Ends a subscription (HandleUnsubscribe, then the update). False for an unknown id.
  bool Unsubscribe(uint32_t id);
  // Runs the handler's update again: PreUpdateSubscription, UpdateSubscription(), PostUpdateSubscription.
  void Refresh(CResultHandler& handler);
  // The handler a subscription went to, or null.
  CResultHandler* GetSubscriptionHandler(uint32_t id) const;

 private:
  CResultModule() = default;
  struct Registration {
    CResultHandler* handler = nullptr;
    bool owned = false;
    ResultTypeVector types;
  };
  std::vector<Registration> m_handlers;
  std::map<uint32_t, CResultHandler*> m_subscriptions;
  uint32_t m_lastId = 0;
};

}  // namespace framework
}  // namespace kel
