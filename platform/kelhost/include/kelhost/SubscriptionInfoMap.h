#pragma once
// The (configuration object, subscription) pairs of a set of subscriptions, in the order they were added.
// Objects are kept by handle and looked up again when read, so an object deleted meanwhile drops out.
// Under the task hold.
#include <vector>

#include "kelhost/ResultSubscription.h"

namespace kel {
namespace framework {

class CSubscriptionInfoMap {
 public:
  struct Entry {
    StcHandle object = NULL_STCHANDLE;
    ResultSubscription subscription;
  };

  // Adds the pair unless the same object is there already for a subscription of the same result class
  // and query.
  void Add(CScriptable& object, const ResultSubscription& subscription);
  // The live pairs.
  std::vector<std::pair<CScriptable*, const ResultSubscription*>> GetEntries() const;
  bool Contains(StcHandle object, ClassId resultClassId) const;
  bool IsEmpty() const { return m_entries.empty(); }
  std::size_t Size() const { return m_entries.size(); }

  // Pairs taken out by CResultHelper::AggregateSubscriptions because another subscription still covers
  // their object and result class: their result relations stay, but their own listeners are dropped.
  const std::vector<Entry>& GetSuperseded() const { return m_superseded; }

 private:
  friend class CResultHelper;
  std::vector<Entry> m_entries;
  std::vector<Entry> m_superseded;
};

}  // namespace framework
}  // namespace kel
