/*
 * Pairs subscriptions with the objects they apply to and uses two such maps, current and removed,
 * to tell subscribers about results and relation changes. AggregateSubscriptions sets aside the
 * removed pairs that a current one replaces, and the update methods then handle both removed
 * groups before the current one. Objects are kept as handles and looked up again for use, so pairs
 * whose object is gone are passed over.
 */
#include "kelhost/ResultHelper.h"

#include <algorithm>

#include "kelhost/HandleRegistry.h"

namespace kel {
namespace framework {

namespace {

// The query handle is part of the key, so two queries on the same object and result class get an
// entry each. Callbacks are not compared; on a match Add keeps the earlier entry.
bool SameKey(const CSubscriptionInfoMap::Entry& e, StcHandle object, const ResultSubscription& s) {
  return e.object == object && e.subscription.resultClassId == s.resultClassId &&
         e.subscription.queryHandle == s.queryHandle;
}

CScriptable* Live(StcHandle h) {
  CScriptable* obj = CHandleRegistry::FindObject(h);
  return obj != nullptr && !obj->IsDeleted() ? obj : nullptr;
}

void Removed(CScriptable& object, const ResultSubscription& s) {
  if (!s.resultsRemoved) return;
  std::vector<StcHandle> handles;
  // A result found through both relations is reported once. With no results the callback is not
  // run, unlike resultsAdded, which is also called with an empty list.
  for (RelationType rel : {ResultChild, ParentChild})
    for (CScriptable* r : object.GetObjects(s.resultClassId, rel))
      if (std::find(handles.begin(), handles.end(), r->GetObjectHandle()) == handles.end())
        handles.push_back(r->GetObjectHandle());
  if (!handles.empty()) s.resultsRemoved(s, handles);
}

}  // namespace

void CSubscriptionInfoMap::Add(CScriptable& object, const ResultSubscription& subscription) {
  const StcHandle h = object.GetObjectHandle();
  for (const Entry& e : m_entries)
    if (SameKey(e, h, subscription)) return;
  m_entries.push_back({h, subscription});
}

// The subscription pointers lead into m_entries, so they hold only until Add or
// AggregateSubscriptions next changes the map.
std::vector<std::pair<CScriptable*, const ResultSubscription*>> CSubscriptionInfoMap::GetEntries() const {
  std::vector<std::pair<CScriptable*, const ResultSubscription*>> out;
  for (const Entry& e : m_entries)
    if (CScriptable* obj = Live(e.object)) out.emplace_back(obj, &e.subscription);
  return out;
}

bool CSubscriptionInfoMap::Contains(StcHandle object, ClassId resultClassId) const {
  return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
    return e.object == object && e.subscription.resultClassId == resultClassId;
  });
}

void CResultHelper::CreateSubscriptionInfoMap(const std::vector<ResultSubscription>& subscriptions,
                                              const CResultLocator& locator, CSubscriptionInfoMap& map) {
  for (const ResultSubscription& s : subscriptions) {
    ScriptableVec parents;
    locator.GetResultParents(s, parents);
    for (CScriptable* p : parents) map.Add(*p, s);
  }
}

// With A and B removed and A current for the same result class, A moves to the superseded list and
// B stays. A current pair from another query counts too, since Contains ignores the query handle.
void CResultHelper::AggregateSubscriptions(const CSubscriptionInfoMap& current,
                                           CSubscriptionInfoMap& removed) {
  auto& entries = removed.m_entries;
  for (auto it = entries.begin(); it != entries.end();) {
    if (current.Contains(it->object, it->subscription.resultClassId)) {
      removed.m_superseded.push_back(std::move(*it));
      // erase returns the next entry, so only the other branch steps forward.
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
}

void CResultHelper::UpdateResultChildren(const CSubscriptionInfoMap& current,
                                         const CSubscriptionInfoMap& removed) {
  // Removals are told first; for an object in both maps the reverse order would end with its
  // results reported as removed.
  for (const auto& [object, s] : removed.GetEntries()) Removed(*object, *s);
  for (const CSubscriptionInfoMap::Entry& e : removed.GetSuperseded())
    if (CScriptable* object = Live(e.object)) Removed(*object, e.subscription);
  for (const auto& [object, s] : current.GetEntries()) {
    if (!s->resultsAdded) continue;
    s->resultsAdded(*s, object->GetObjects(s->resultClassId, ResultChild));
  }
}

void CResultHelper::UpdateResultChildrenListeners(const CSubscriptionInfoMap& current,
                                                  const CSubscriptionInfoMap& removed) {
  // Unregistering comes first: if an old and a new subscription share a delegate, a later
  // unregister could take away the fresh registration.
  for (const auto& [object, s] : removed.GetEntries())
    if (s->relationChanged) object->UnregisterRelationChangeDelegate(s->relationChanged);
  for (const CSubscriptionInfoMap::Entry& e : removed.GetSuperseded())
    if (CScriptable* object = Live(e.object); object && e.subscription.relationChanged)
      object->UnregisterRelationChangeDelegate(e.subscription.relationChanged);
  for (const auto& [object, s] : current.GetEntries())
    if (s->relationChanged) object->RegisterRelationChangeDelegate(s->relationChanged);
}

}  // namespace framework
}  // namespace kel
