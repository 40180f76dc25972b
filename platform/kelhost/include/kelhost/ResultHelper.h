#pragma once
// The steps a result handler's UpdateSubscription is built from. Stateless; under the task hold.
#include <vector>

#include "kelhost/ResultLocator.h"
#include "kelhost/SubscriptionInfoMap.h"

namespace kel {
namespace framework {

class CResultHelper {
 public:
  // Fills `map` with every (result parent, subscription) of `subscriptions`, parents from `locator`.
  static void CreateSubscriptionInfoMap(const std::vector<ResultSubscription>& subscriptions,
                                        const CResultLocator& locator, CSubscriptionInfoMap& map);
  // Takes out of `removed` every pair whose object and result class `current` still covers, so that
  // ending one view does not take results away from another.
  static void AggregateSubscriptions(const CSubscriptionInfoMap& current, CSubscriptionInfoMap& removed);
  // Current pairs: the object's result children of the subscription's result class go to its
  // results-added listener (also when there are none). Removed pairs, superseded ones included: the
  // object's results of that class (children and result children) go to its results-removed listener.
  static void UpdateResultChildren(const CSubscriptionInfoMap& current, const CSubscriptionInfoMap& removed);
  // Registers each current pair's relation-change listener on its object and unregisters each removed
  // (or superseded) pair's listener from its object.
  static void UpdateResultChildrenListeners(const CSubscriptionInfoMap& current,
                                            const CSubscriptionInfoMap& removed);
};

}  // namespace framework
}  // namespace kel
