/*
 * Connects subscriptions to the results that belong to them. Subscribing and unsubscribing only
 * record the change: a copy goes into a map by id, or moves from there to a removed list.
 * UpdateSubscription then applies it, linking or unlinking results for ports, sessions and dummy
 * devices, and calling the subscription's own callbacks for VMware results. For CPU and NIC
 * results a text cookie carries the page, and the page is the CPU or NIC id. IsOkToChart reads the
 * same map and may also fix the page of a stored subscription.
 */
#include "results/ConfiguratorResultsHandler.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kelhost/ConvertToType.h"
#include "kelhost/Exceptions.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/Result.h"
#include "kelhost/ResultDataSet.h"
#include "kelhost/ResultHelper.h"
#include "kelhost/ResultQuery.h"
#include "results/ConfiguratorResultTypes.h"
#include "results/ConfiguratorResultsLocator.h"

namespace kel {
namespace configurator {

using ::kel::core::CExternalDevicePort;
using ::kel::framework::ClassId;
using ::kel::framework::CResultDataSet;
using ::kel::framework::CResultHelper;
using ::kel::framework::CResultQuery;
using ::kel::framework::CScriptable;
using ::kel::framework::CSubscriptionInfoMap;
using ::kel::framework::ParentChild;
using ::kel::framework::ResultChild;
using ::kel::framework::ResultSubscription;
using ::kel::framework::ScriptableVec;
using ::kel::framework::StcHandle;

namespace {

// Makes the first child of that class a result child of its owner.
void AttachFirstResult(CScriptable& owner, ClassId resultClass) {
  // Only the first child of the class is used; the HasObject test keeps a repeated update from
  // adding the link twice.
  CScriptable* result = owner.GetObject(resultClass, ParentChild);
  if (result != nullptr && !owner.HasObject(result, ResultChild)) owner.AddObject(result, ResultChild);
}

// Removes only the ResultChild link; the ParentChild link is not touched, so a later subscription
// can attach the result again.
void DetachFirstResult(CScriptable& owner, ClassId resultClass) {
  CScriptable* result = owner.GetObject(resultClass, ParentChild);
  if (result != nullptr && owner.HasObject(result, ResultChild)) owner.RemoveObject(result, ResultChild);
}

// The CPU or NIC id of a paged result, low 16 bits; false for any other object.
bool PageOf(const CScriptable& result, uint16_t& page) {
  // Ids are cut to 16 bits, so 65537 gives page 1, the same as id 1. On a false return `page`
  // keeps the caller's value.
  if (const auto* cpu = ::kel::framework::ConvertToType<CExternalDeviceVmwareCpuResults>(&result)) {
    page = static_cast<uint16_t>(cpu->GetCpuId() & 0xFFFF);
    return true;
  }
  if (const auto* nic = ::kel::framework::ConvertToType<CExternalDeviceVmwareNicResults>(&result)) {
    page = static_cast<uint16_t>(nic->GetNicId() & 0xFFFF);
    return true;
  }
  return false;
}

// Tests the type of an object, where IsPagedResultClass compares a bare class id.
bool IsPagedResult(const CScriptable& obj) {
  return obj.IsTypeOf(CExternalDeviceVmwareCpuResults::CLASS_ID) ||
         obj.IsTypeOf(CExternalDeviceVmwareNicResults::CLASS_ID);
}

bool HasPortParent(const CScriptable& obj) {
  const CScriptable* parent = obj.GetParent();
  return parent != nullptr && parent->IsTypeOf(CExternalDevicePort::CLASS_ID);
}

// Splits at commas and colons alike, so names and values alternate: "PageNumber:3,TotalPage:1,"
// gives PageNumber, 3, TotalPage, 1 and an empty last token. An empty cookie gives one empty
// token.
std::vector<std::string> SplitCookie(const std::string& cookie) {
  std::vector<std::string> tokens(1);
  for (char c : cookie) {
    if (c == ',' || c == ':')
      tokens.emplace_back();
    else
      tokens.back() += c;
  }
  return tokens;
}

// Does not return, so code after a failed check may rely on the checked pointer.
[[noreturn]] void ThrowAssertion(const char* message, const char* expression, const char* file, int line) {
  throw ::kel::framework::CKelLogicError(std::string("Assertion Failed: ") + message + " Expression: " +
                                         expression + " File: " + file + " Line: " + std::to_string(line));
}

}  // namespace

CConfiguratorResultsHandler& CConfiguratorResultsHandler::Instance() {
  static CConfiguratorResultsHandler s_instance;
  return s_instance;
}

CConfiguratorResultsHandler::CConfiguratorResultsHandler()
    : m_locator(&CConfiguratorResultsLocator::Instance()) {}

std::string CConfiguratorResultsHandler::GetName() const { return "CConfiguratorResultsHandler"; }

::kel::framework::ResultTypeVector CConfiguratorResultsHandler::GetResultTypeVector() const {
  return ConfiguratorResultTypes();
}

void CConfiguratorResultsHandler::HandleRequest(const ::kel::framework::ResultSpec& /*spec*/) {}

void CConfiguratorResultsHandler::HandleSubscribe(const ResultSubscription& subscription, uint32_t id) {
  // Parsing the cookie writes the paging fields, which the caller's const subscription does not
  // allow.
  ResultSubscription copy = subscription;
  if (IsPagedResultClass(copy.resultClassId) && !copy.internalCookie.empty()) {
    InternalCookieParse(copy);
    // The callback gets the parsed paging before the copy is stored, so GetSubscriptions does not
    // show these values yet during the call.
    if (copy.pageInfo) copy.pageInfo(copy.pageNumber, copy.totalPage, copy.recordsPerPage);
  }
  m_subscriptions[id] = copy;
}

void CConfiguratorResultsHandler::HandleUnsubscribe(uint32_t id) {
  auto it = m_subscriptions.find(id);
  if (it == m_subscriptions.end()) return;
  // Kept until the next UpdateSubscription, which needs the old subscription to find the objects
  // to detach and the callbacks to call.
  m_removedSubscriptions.push_back(it->second);
  m_subscriptions.erase(it);
}

void CConfiguratorResultsHandler::UpdateSubscription() {
  // 1. The maps of everything but the VMware results, which are paged below instead.
  std::vector<ResultSubscription> current, removed;
  for (const auto& entry : m_subscriptions)
    if (!IsVmwareResultClass(entry.second.resultClassId)) current.push_back(entry.second);
  for (const ResultSubscription& s : m_removedSubscriptions)
    if (!IsVmwareResultClass(s.resultClassId)) removed.push_back(s);
  CSubscriptionInfoMap currentMap, removedMap;
  CResultHelper::CreateSubscriptionInfoMap(current, *m_locator, currentMap);
  CResultHelper::CreateSubscriptionInfoMap(removed, *m_locator, removedMap);
  // The loops below and the two host calls after them read both maps as this call leaves them, so
  // it has to come first.
  CResultHelper::AggregateSubscriptions(currentMap, removedMap);

  // 2. Subscribed objects get their results as result children.
  for (const auto& entry : currentMap.GetEntries()) {
    CScriptable& obj = *entry.first;
    if (obj.IsTypeOf(CExternalDevicePort::CLASS_ID)) {
      AttachFirstResult(obj, kPortResultsClass);
    } else if (obj.IsTypeOf(kSessionClass)) {
      // A session may hold several results of one class, so each of them is linked, not just the
      // first as for ports and dummy devices.
      for (ClassId c : kSessionResultClasses) AddResultObjects(obj, c);
    } else if (obj.IsTypeOf(kDummyDeviceClass)) {
      AttachFirstResult(obj, kRunConfigResultsClass);
    }
  }
  // 3. Objects no longer subscribed lose them.
  for (const auto& entry : removedMap.GetEntries()) {
    CScriptable& obj = *entry.first;
    if (obj.IsTypeOf(CExternalDevicePort::CLASS_ID)) {
      DetachFirstResult(obj, kPortResultsClass);
    } else if (obj.IsTypeOf(kDummyDeviceClass)) {
      DetachFirstResult(obj, kRunConfigResultsClass);
    } else if (obj.IsTypeOf(kSessionClass)) {
      for (ClassId c : kSessionResultClasses) DeleteResultObjects(obj, c);
    }
  }
  // 4.-6.
  CResultHelper::UpdateResultChildren(currentMap, removedMap);
  CResultHelper::UpdateResultChildrenListeners(currentMap, removedMap);
  // Has to run before the removed list is cleared, since it takes the ended VMware subscriptions
  // from that list.
  UpdateVmwareResultsSubscription();
  // Without this the next update would process the same removals again.
  m_removedSubscriptions.clear();
}

void CConfiguratorResultsHandler::CollectAndSave() {}

void CConfiguratorResultsHandler::AddResultObjects(CScriptable& session, ClassId resultClass) {
  for (CScriptable* r : session.GetObjects(resultClass, ParentChild))
    if (!session.HasObject(r, ResultChild)) session.AddObject(r, ResultChild);
}

void CConfiguratorResultsHandler::DeleteResultObjects(CScriptable& session, ClassId resultClass) {
  for (CScriptable* r : session.GetObjects(resultClass, ParentChild))
    if (session.HasObject(r, ResultChild)) session.RemoveObject(r, ResultChild);
}

// Adds no ResultChild links: it looks up the result children the parents already have and hands
// them to the subscription's callbacks. Ended subscriptions come first, so a parent found in both
// groups has its old delegates removed before the current ones are registered.
void CConfiguratorResultsHandler::UpdateVmwareResultsSubscription() {
  for (const ResultSubscription& s : m_removedSubscriptions) {
    if (!IsVmwareResultClass(s.resultClassId)) continue;
    ScriptableVec parents, remembered;
    m_locator->GetResultParents(s, parents);
    for (CScriptable* parent : parents) {
      const ScriptableVec results = parent->GetObjects(s.resultClassId, ResultChild);
      // A deleted parent still has its result handles reported, but is left out when the delegate
      // is unregistered.
      if (!parent->IsDeleted()) remembered.push_back(parent);
      std::vector<StcHandle> handles;
      for (CScriptable* r : results) handles.push_back(r->GetObjectHandle());
      if (!handles.empty() && s.resultsRemoved) s.resultsRemoved(s, handles);
    }
    if (s.relationChanged)
      for (CScriptable* parent : remembered) parent->UnregisterRelationChangeDelegate(s.relationChanged);
  }
  for (const auto& entry : m_subscriptions) {
    const ResultSubscription& s = entry.second;
    if (!IsVmwareResultClass(s.resultClassId)) continue;
    ScriptableVec parents, remembered;
    m_locator->GetResultParents(s, parents);
    for (CScriptable* parent : parents) {
      ScriptableVec results = parent->GetObjects(s.resultClassId, ResultChild);
      remembered.push_back(parent);
      // Without a cookie no page has been chosen, and the results of every page go to the
      // callback.
      if (!s.internalCookie.empty()) MatchResultSubscription(s, results);
      // Called even when the list is empty, unlike resultsRemoved, and on each update for each
      // current subscription, so a receiver must expect results it already has.
      if (s.resultsAdded) s.resultsAdded(s, results);
    }
    if (s.relationChanged)
      for (CScriptable* parent : remembered) parent->RegisterRelationChangeDelegate(s.relationChanged);
  }
}

void CConfiguratorResultsHandler::MatchResultSubscription(const ResultSubscription& subscription,
                                                          ScriptableVec& results) {
  // The plain VMware result has no page, so its list passes unchanged. For a paged class with page
  // 2, a list with ids 0 to 3 shrinks to id 2 alone.
  if (!IsPagedResultClass(subscription.resultClassId)) return;
  ScriptableVec kept;
  for (CScriptable* r : results)
    if (r != nullptr && ValidatePageNumber(subscription, *r)) kept.push_back(r);
  results.swap(kept);
}

bool CConfiguratorResultsHandler::ValidatePageNumber(const ResultSubscription& subscription,
                                                     const CScriptable& result) const {
  // The page number is the id itself, not a position in a list, so id 0 is page 0.
  uint16_t page = 0;
  return PageOf(result, page) && page == subscription.pageNumber;
}

void CConfiguratorResultsHandler::BuildResultSubscriptionFromResult(ResultSubscription& subscription,
                                                                    CScriptable& result) {
  CResultHandler::BuildResultSubscriptionFromResult(subscription, result);
  if (!IsPagedResultClass(subscription.resultClassId)) return;
  // Follows the ResultChild relation backwards, from the result to the data set that shows it.
  auto* dataSet = ::kel::framework::ConvertToType<CResultDataSet>(
      result.GetObject(CResultDataSet::CLASS_ID, ResultChild.Reverse()));
  // Checked before the configuration class, so a paged result without a data set throws even when
  // the steps below would be skipped.
  if (dataSet == nullptr)
    ThrowAssertion("External Device Result does not have a parent data set", "dataSet != NULL", __FILE__,
                   __LINE__);
  if (subscription.configClassId != CExternalDevicePort::CLASS_ID) return;
  const CResultQuery* query = nullptr;
  // The first query that has both classes wins; with none, the subscription stays as the base
  // class left it.
  for (CResultQuery* q : dataSet->GetQueries()) {
    if (q->GetConfigClassId() == CExternalDevicePort::CLASS_ID &&
        q->GetResultClassId() == subscription.resultClassId) {
      query = q;
      break;
    }
  }
  if (query == nullptr) return;
  subscription.resultOptions = query->GetResultOptions();
  subscription.notifyInterval = dataSet->GetNotifyInterval();
  subscription.pageNumber = dataSet->GetPageNumber();
  subscription.recordsPerPage = dataSet->GetRecordsPerPage();
  // The result's own id decides the page, with one record on a single page. The cookie is written
  // last so that it carries these values: NIC id 2 with a notify interval of 1000 gives
  // "RecordsPerPage:1,PageNumber:2,TotalPage:1,NotifyInterval:1000,".
  uint16_t page = 0;
  PageOf(result, page);
  subscription.pageNumber = page;
  subscription.totalPage = 1;
  subscription.recordsPerPage = 1;
  InternalCookieSet(subscription);
}

bool CConfiguratorResultsHandler::IsOkToChart(const ResultType& type, CScriptable& object,
                                              CResultQuery& query) {
  if (!IsPagedResult(object)) return CResultHandler::IsOkToChart(type, object, query);
  if (!object.IsTypeOf(::kel::framework::CResult::CLASS_ID) || !HasPortParent(object) ||
      !query.IsSubscribed())
    return false;
  const StcHandle port = object.GetParent()->GetObjectHandle();
  for (auto& entry : m_subscriptions) {
    ResultSubscription& s = entry.second;
    if (s.queryHandle != query.GetObjectHandle()) continue;
    // No page chosen yet: the first object charted from a port in the subscription's list sets it,
    // in the stored subscription itself. If CPU 3 is asked about first, the entry keeps page 3 and
    // a later CPU 4 fails ValidatePageNumber for it.
    if (s.internalCookie.empty()) {
      if (std::find(s.configHandles.begin(), s.configHandles.end(), port) == s.configHandles.end()) continue;
      PageOf(object, s.pageNumber);
      s.totalPage = 1;
      s.recordsPerPage = 1;
      InternalCookieSet(s);
    }
    // The page must match on both paths; a query without a cookie of its own does not need an
    // equivalent subscription.
    if (query.HasEquivalentSubscription(s) && ValidatePageNumber(s, object)) return true;
    if (query.GetInternalCookie().empty() && ValidatePageNumber(s, object)) return true;
  }
  return false;
}

std::string CConfiguratorResultsHandler::BuildChartSeriesName(const ResultType& type, CScriptable& result,
                                                              ::kel::framework::PropId propertyId) {
  // A result named "cpu0" and a property displayed as "Load" give "cpu0.Load"; a property that is
  // not found leaves "cpu0.". A result without a name gets its series name from the base class.
  if (IsPagedResultClass(type.resultClassId) && HasPortParent(result) && !result.GetName().empty()) {
    const ::kel::framework::CMetaProperty* prop = result.GetMetaClass().FindProperty(propertyId);
    return result.GetName() + "." + (prop != nullptr ? prop->GetDisplayName() : std::string());
  }
  return CResultHandler::BuildChartSeriesName(type, result, propertyId);
}

void CConfiguratorResultsHandler::InternalCookieParse(ResultSubscription& subscription) {
  if (subscription.internalCookie.empty() || !IsPagedResultClass(subscription.resultClassId)) return;
  const std::vector<std::string> tokens = SplitCookie(subscription.internalCookie);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& name = tokens[i];
    const bool known =
        name == "RecordsPerPage" || name == "PageNumber" || name == "TotalPage" || name == "NotifyInterval";
    // An unknown name is skipped alone, so its value is looked at next as if it were a name. A
    // known name in last place has no value and is ignored.
    if (!known || i + 1 >= tokens.size()) continue;
    uint32_t value = 0;
    // A value that is not a number leaves the field as it was.
    if (::kel::framework::ConvertToType<uint32_t>(value, tokens[i + 1])) {
      // The paging fields keep the low 16 bits, so 65538 is stored as 2, while NotifyInterval
      // keeps all 32. If a name occurs twice, the later number wins.
      if (name == "RecordsPerPage") subscription.recordsPerPage = static_cast<uint16_t>(value & 0xFFFF);
      if (name == "PageNumber") subscription.pageNumber = static_cast<uint16_t>(value & 0xFFFF);
      if (name == "TotalPage") subscription.totalPage = static_cast<uint16_t>(value & 0xFFFF);
      if (name == "NotifyInterval") subscription.notifyInterval = value;
    }
    // Steps over the value, also when it was not a number, so that it is not read as a name.
    ++i;
  }
}

// Writes the form InternalCookieParse reads; the closing comma only yields an empty token there,
// which is ignored. Call it once the four fields are final, because the cookie is a snapshot and
// does not follow later changes to them.
void CConfiguratorResultsHandler::InternalCookieSet(ResultSubscription& subscription) {
  subscription.internalCookie = "RecordsPerPage:" + std::to_string(subscription.recordsPerPage) +
                                ",PageNumber:" + std::to_string(subscription.pageNumber) +
                                ",TotalPage:" + std::to_string(subscription.totalPage) +
                                ",NotifyInterval:" + std::to_string(subscription.notifyInterval) + ",";
}

}  // namespace configurator
}  // namespace kel
