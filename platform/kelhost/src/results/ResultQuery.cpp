/*
 * Turns a scriptable query object into a live result subscription and keeps track of the results
 * it brings in. Subscribe packs the query's properties, the paging of its parent data set and four
 * callbacks into a ResultSubscription and gives it to CResultModule. Results then arrive through
 * the callbacks, which record handles in m_results and attach the objects to the data set. Several
 * queries can share one data set, so Forget checks the siblings before it detaches an object.
 * Marking the query deleted ends its subscription.
 */
#include "kelhost/ResultQuery.h"

#include <algorithm>

#include "kelhost/Attribute.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/ResultDataSet.h"
#include "kelhost/ResultModule.h"
#include "model/HostClassDef.h"

namespace kel {
namespace framework {

namespace {

// Each tag table ends with a null pair; new entries belong in front of it.
const TagEntry kQueryTags[] = {{"name", "framework.ResultQuery"},     {"id", "0xA000"},
                               {"baseClass", "framework.Scriptable"}, {"canCreate", "true"},
                               {"displayName", "Result Query"},       {nullptr, nullptr}};
const TagEntry kConfigClassTags[] = {{"name", "ConfigClassId"},
                                     {"id", "0xA001"},
                                     {"type", "u32"},
                                     {"category", "config"},
                                     {"displayName", "Configuration Class"},
                                     {nullptr, nullptr}};
const TagEntry kResultClassTags[] = {
    {"name", "ResultClassId"},       {"id", "0xA002"},  {"type", "u32"}, {"category", "config"},
    {"displayName", "Result Class"}, {nullptr, nullptr}};
const TagEntry kResultOptionsTags[] = {
    {"name", "ResultOptions"},         {"id", "0xA003"},  {"type", "string"}, {"category", "config"},
    {"displayName", "Result Options"}, {nullptr, nullptr}};
const TagEntry kPropertyIdsTags[] = {{"name", "PropertyIds"},
                                     {"id", "0xA004"},
                                     {"type", "u32"},
                                     {"maxOccurs", "unbounded"},
                                     {"collectionType", "vector"},
                                     {"category", "config"},
                                     {"displayName", "Properties"},
                                     {nullptr, nullptr}};
const TagEntry kConfigHandlesTags[] = {{"name", "ConfigHandles"},
                                       {"id", "0xA005"},
                                       {"type", "u32"},
                                       {"maxOccurs", "unbounded"},
                                       {"collectionType", "vector"},
                                       {"category", "config"},
                                       {"displayName", "Objects"},
                                       {nullptr, nullptr}};
const TagEntry kCookieTags[] = {
    {"name", "InternalCookie"},         {"id", "0xA006"},  {"type", "string"}, {"category", "config"},
    {"displayName", "Internal Cookie"}, {nullptr, nullptr}};

// Forces the metaclass to be built during static initialisation instead of at its first use; the
// comma expression drops the reference and yields true.
const bool s_registered = (CResultQuery::GetMetaClassStatic(), true);

}  // namespace

const CMetaClass& CResultQuery::GetMetaClassStatic() {
  // A function-local static, so the definition is built once, on the first call, whichever static
  // initialiser gets here first. The base metaclass is fetched as part of that construction and is
  // therefore ready before this one.
  static HostClassDef def(kQueryTags, &CScriptable::GetMetaClassStatic(), [] { return new CResultQuery(); },
                          {{kConfigClassTags, {}},
                           {kResultClassTags, {}},
                           {kResultOptionsTags, {}},
                           {kPropertyIdsTags, {}},
                           {kConfigHandlesTags, {}},
                           {kCookieTags, {}}},
                          {});
  return def.Get();
}

const CMetaClass& CResultQuery::GetMetaClass() const { return GetMetaClassStatic(); }

std::vector<PropId> CResultQuery::GetPropertyIds() const {
  return GetCollection<uint32_t>(PROP_PROPERTY_IDS).GetItems();
}

void CResultQuery::SetPropertyIds(const std::vector<PropId>& ids) {
  Set(PROP_PROPERTY_IDS, std::vector<uint32_t>(ids.begin(), ids.end()));
}

std::vector<StcHandle> CResultQuery::GetConfigHandles() const {
  return GetCollection<uint32_t>(PROP_CONFIG_HANDLES).GetItems();
}

void CResultQuery::SetConfigHandles(const std::vector<StcHandle>& handles) {
  Set(PROP_CONFIG_HANDLES, std::vector<uint32_t>(handles.begin(), handles.end()));
}

// The data set is found through the parent link at each call and is not cached, so callers have to
// allow for null when the query has no data set as its parent.
CResultDataSet* CResultQuery::GetDataSet() const { return ConvertToType<CResultDataSet>(GetParent()); }

std::vector<PropId> CResultQuery::GetShownProperties() const {
  std::vector<PropId> ids = GetPropertyIds();
  // An explicit selection wins outright; the defaults are not merged into it.
  if (!ids.empty()) return ids;
  // Without a selection, the properties of the result class whose default-for-subscription
  // attribute is a true boolean are shown. An unknown class id leaves the list empty.
  if (const CMetaClass* mc = CMetaClassManager::Instance().GetClass(GetResultClassId())) {
    for (const CMetaProperty* p : mc->GetAllProperties()) {
      const Attribute* a = p->FindAttribute(AttributeTypes::ResultPropertyIsDefaultForSubscription);
      if (a && a->IsBool() && a->GetBoolValue()) ids.push_back(p->GetId());
    }
  }
  return ids;
}

// Takes a snapshot of the current properties; changing them later has no effect on a running
// subscription until Subscribe is called again.
ResultSubscription CResultQuery::BuildSubscription() {
  ResultSubscription s;
  s.configClassId = GetConfigClassId();
  s.resultClassId = GetResultClassId();
  s.configHandles = GetConfigHandles();
  s.resultOptions = GetResultOptions();
  s.internalCookie = GetInternalCookie();
  s.queryHandle = GetObjectHandle();
  // Paging belongs to the data set. Without one, these fields keep the values a new
  // ResultSubscription starts with.
  if (const CResultDataSet* ds = GetDataSet()) {
    s.notifyInterval = ds->GetNotifyInterval();
    s.pageNumber = ds->GetPageNumber();
    s.recordsPerPage = ds->GetRecordsPerPage();
    s.totalPage = ds->GetTotalPage();
  }
  // The delegates are bound to this object, which is why OnMarkDelete unsubscribes before the
  // query goes away.
  s.resultsAdded = MakeDelegate(this, &CResultQuery::OnResultsAdded);
  s.resultsRemoved = MakeDelegate(this, &CResultQuery::OnResultsRemoved);
  s.relationChanged = MakeDelegate(this, &CResultQuery::OnRelationChanged);
  s.pageInfo = MakeDelegate(this, &CResultQuery::OnPageInfo);
  return s;
}

// Starts the subscription, or updates the running one in place under the same id. Returns false
// when the query has no data set, is deleted, or no handler serves its result type.
bool CResultQuery::Subscribe() {
  if (GetDataSet() == nullptr || IsDeleted()) return false;
  ResultSubscription s = BuildSubscription();
  CResultModule& module = CResultModule::Instance();
  if (m_subscriptionId != 0) {
    // Stored before the module is called, because HasEquivalentSubscription compares against this
    // copy.
    m_subscription = s;
    if (module.UpdateSubscription(m_subscriptionId, s)) return true;
    // The module no longer knows the id, for instance because its handler was unregistered. The
    // old id is dropped and a new subscription is made below.
    m_subscriptionId = 0;
  }
  m_subscription = s;
  // The handler answers inside Subscribe, so the id must be known as soon as it is given out.
  m_subscriptionId = module.Subscribe(s);
  return m_subscriptionId != 0;
}

void CResultQuery::Unsubscribe() {
  if (m_subscriptionId == 0) return;
  const uint32_t id = m_subscriptionId;
  CResultModule::Instance().Unsubscribe(id);
  m_subscriptionId = 0;
  // Forget erases from m_results, so the loop runs over a copy; iterating the member itself would
  // use invalid iterators.
  const std::vector<StcHandle> results = m_results;
  for (StcHandle h : results) Forget(h);
  m_needsRefresh = false;
}

// Tells whether the running subscription already covers the given one. Only the result type and
// the set of objects count; options, cookie and paging are not compared.
bool CResultQuery::HasEquivalentSubscription(const ResultSubscription& subscription) const {
  if (m_subscriptionId == 0) return false;
  auto sorted = [](std::vector<StcHandle> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  // Both lists are sorted as copies, so order is irrelevant but repeats are not: {3, 1} equals {1,
  // 3}, while {1, 1, 3} does not.
  return m_subscription.GetResultType() == subscription.GetResultType() &&
         sorted(m_subscription.configHandles) == sorted(subscription.configHandles);
}

ScriptableVec CResultQuery::GetResults() const {
  ScriptableVec out;
  // Handles are resolved at each call, so an object that has vanished or is marked deleted is left
  // out of the answer, although its handle stays in m_results until Forget removes it.
  for (StcHandle h : m_results)
    if (CScriptable* r = CHandleRegistry::FindObject(h); r && !r->IsDeleted()) out.push_back(r);
  return out;
}

bool CResultQuery::OnMarkDelete() {
  // Ending the subscription also takes this query's results out of the data set, except those that
  // a sibling query still lists.
  Unsubscribe();
  return true;
}

void CResultQuery::OnResultsAdded(const ResultSubscription& /*subscription*/, const ScriptableVec& results) {
  CResultDataSet* ds = GetDataSet();
  for (CScriptable* r : results) {
    if (r == nullptr || r->IsDeleted()) continue;
    const StcHandle h = r->GetObjectHandle();
    // A handle is recorded once even if the handler reports it again, so a single erase in Forget
    // is enough. The object is passed to the data set in either case.
    if (std::find(m_results.begin(), m_results.end(), h) == m_results.end()) m_results.push_back(h);
    if (ds != nullptr && !ds->IsDeleted()) ds->AddObject(r, ResultChild);
  }
}

void CResultQuery::OnResultsRemoved(const ResultSubscription& /*subscription*/,
                                    const std::vector<StcHandle>& handles) {
  for (StcHandle h : handles) Forget(h);
}

void CResultQuery::OnRelationChanged(CScriptable* /*parent*/, RelationType rel, CScriptable* other,
                                     bool added) {
  // Only result-child relations to objects of this query's result class matter; other changes in
  // the model are ignored.
  if (rel != ResultChild || other == nullptr || !other->IsTypeOf(GetResultClassId())) return;
  // An added relation merely raises the refresh flag, as the new object may not belong to the
  // subscribed results. A removed one is taken out at once.
  if (added)
    m_needsRefresh = true;
  else
    Forget(other->GetObjectHandle());
}

// Stores the paging reported by the handler in the data set, from where BuildSubscription reads it
// for the next subscription or update.
void CResultQuery::OnPageInfo(uint16_t pageNumber, uint16_t totalPage, uint16_t recordsPerPage) {
  CResultDataSet* ds = GetDataSet();
  if (ds == nullptr || ds->IsDeleted()) return;
  ds->SetPageNumber(pageNumber);
  ds->SetTotalPage(totalPage);
  ds->SetRecordsPerPage(recordsPerPage);
}

// Takes a result out of this query, and out of the data set unless another of its queries shows it.
void CResultQuery::Forget(StcHandle result) {
  auto it = std::find(m_results.begin(), m_results.end(), result);
  // A handle this query does not hold ends here, so repeated removals are harmless and cannot
  // detach an object that other queries brought in.
  if (it == m_results.end()) return;
  m_results.erase(it);
  CResultDataSet* ds = GetDataSet();
  CScriptable* r = CHandleRegistry::FindObject(result);
  // With no data set or no living object there is nothing to detach; the handle has already left
  // the list.
  if (ds == nullptr || r == nullptr) return;
  // If queries A and B both list handle 7, forgetting it in A leaves the object attached because B
  // still has it; forgetting it in B afterwards finds no other holder and removes it.
  for (CResultQuery* q : ds->GetQueries())
    if (q != this && std::find(q->m_results.begin(), q->m_results.end(), result) != q->m_results.end())
      return;
  ds->RemoveObject(r, ResultChild);
}

}  // namespace framework
}  // namespace kel
