/*
 * Supplies the default behaviour of a result handler: many hooks are empty, while a few do shared
 * work. Both forms of HandleSubscribe meet in the shorter one, and an update is an unsubscribe
 * followed by a subscribe. ClearResults and GetPortsFromContainers start from handles and search
 * the tree below them through CScriptableLocator. CResultDataSet asks IsOkToChart and
 * BuildChartSeriesName while it builds its rows.
 */
#include "kelhost/ResultHandler.h"

#include <algorithm>

#include "kelhost/ExternalDevicePort.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/Result.h"
#include "kelhost/ResultQuery.h"
#include "kelhost/ScriptableLocator.h"

namespace kel {
namespace framework {

std::string CResultHandler::GetName() const { return "CResultHandler"; }

// ClearResults matches results against this list, so with the empty default it clears none.
ResultTypeVector CResultHandler::GetResultTypeVector() const { return {}; }

void CResultHandler::HandleRequest(const ResultSpec& /*spec*/) {}

// Drops the extra argument and forwards, so subscribing code put in the two-argument form serves
// both calls.
void CResultHandler::HandleSubscribe(const ResultSubscription& subscription, uint32_t id,
                                     uint32_t /*extra*/) {
  HandleSubscribe(subscription, id);
}

void CResultHandler::HandleSubscribe(const ResultSubscription& /*subscription*/, uint32_t /*id*/) {}

void CResultHandler::HandleUnsubscribe(uint32_t /*id*/) {}

void CResultHandler::UpdateSubscription(const ResultSubscription& subscription, uint32_t id) {
  // The old subscription goes first because both calls use the same id; in the reverse order the
  // unsubscribe would hit the new one.
  HandleUnsubscribe(id);
  HandleSubscribe(subscription, id);
}

void CResultHandler::UpdateSubscription() {}
void CResultHandler::PreUpdateSubscription() {}
void CResultHandler::PostUpdateSubscription() {}
void CResultHandler::CollectAndSave(bool /*endOfTest*/, const std::set<ClassId>& /*classIds*/) {}
void CResultHandler::CollectAndSave() {}
void CResultHandler::PauseSubscription(uint32_t /*id*/, bool /*pause*/) {}

void CResultHandler::ClearResults(StcHandle handle) {
  CScriptable* root = CHandleRegistry::FindObject(handle);
  // GetObjects takes a null root as the current project, so a missing object must end the call
  // here, or results across the whole project would be cleared.
  if (root == nullptr || root->IsDeleted()) return;
  ScriptableVec holders;
  CScriptableLocator::GetObjects(holders, NULL_CLASS_ID, root);
  // GetObjects lists only what lies below the root, so the root is added for its own results.
  holders.insert(holders.begin(), root);
  const ResultTypeVector types = GetResultTypeVector();
  std::vector<StcHandle> results;
  for (CScriptable* holder : holders) {
    for (CScriptable* r : holder->GetObjects(CResult::CLASS_ID, ResultChild)) {
      const bool served = std::any_of(types.begin(), types.end(),
                                      [&](const ResultType& t) { return r->IsTypeOf(t.resultClassId); });
      // A result reached through more than one holder is kept once, by handle.
      if (served && std::find(results.begin(), results.end(), r->GetObjectHandle()) == results.end())
        results.push_back(r->GetObjectHandle());
    }
  }
  // Clearing runs property delegates, so each result is found again before it is cleared.
  for (StcHandle h : results)
    if (auto* r = ConvertToType<CResult>(CHandleRegistry::FindObject(h)); r && !r->IsDeleted()) r->Clear();
}

// Appends to ports without clearing it and skips what is already there: a project and one of its
// own ports in containers give that port once.
void CResultHandler::GetPortsFromContainers(const std::vector<StcHandle>& containers, ScriptableVec& ports) {
  auto add = [&](CScriptable* p) {
    if (std::find(ports.begin(), ports.end(), p) == ports.end()) ports.push_back(p);
  };
  for (StcHandle h : containers) {
    CScriptable* obj = CHandleRegistry::FindObject(h);
    if (obj == nullptr || obj->IsDeleted()) continue;
    if (obj->IsTypeOf(core::CExternalDevicePort::CLASS_ID)) add(obj);
    // GetObjects empties its output, so it needs a separate list; passing ports would lose those
    // found for earlier containers.
    ScriptableVec below;
    CScriptableLocator::GetObjects(below, core::CExternalDevicePort::CLASS_ID, obj);
    for (CScriptable* p : below) add(p);
  }
}

// Narrows the subscription to the result's parent. Without a parent configHandles stays empty,
// which Covers in ResultLocator.cpp treats as no restriction.
void CResultHandler::BuildResultSubscriptionFromResult(ResultSubscription& subscription,
                                                       CScriptable& result) {
  subscription.resultClassId = result.GetClassId();
  subscription.configHandles.clear();
  if (CScriptable* parent = result.GetParent()) {
    subscription.configClassId = parent->GetClassId();
    subscription.configHandles.push_back(parent->GetObjectHandle());
  }
}

std::string CResultHandler::BuildChartSeriesName(const ResultType& /*type*/, CScriptable& /*result*/,
                                                 PropId /*propertyId*/) {
  return std::string();
}

void CResultHandler::PreProcessResultDataSetForEot(CResultDataSet& /*dataSet*/) {}
void CResultHandler::PostProcessResultDataSetForEot(CResultDataSet& /*dataSet*/) {}

// Collect skips a result refused here before it looks at any of its properties.
bool CResultHandler::IsOkToChart(const ResultType& type, CScriptable& object, CResultQuery& query) {
  return object.IsTypeOf(CResult::CLASS_ID) && object.IsTypeOf(type.resultClassId) && query.IsSubscribed();
}

}  // namespace framework
}  // namespace kel
