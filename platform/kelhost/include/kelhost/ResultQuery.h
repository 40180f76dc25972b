#pragma once
// framework.ResultQuery (0xA000): one question of a result view: results of a result class held by
// objects of a configuration class, which of their properties to show, and the view's paging cookie.
// It lives as a parent-child child of a CResultDataSet, which holds the results it shows as result
// children. Subscribe hands the question to the result module; the handler answers through the query's
// listeners. Under the task hold.
#include <set>
#include <string>
#include <vector>

#include "kelhost/ResultSubscription.h"

namespace kel {
namespace framework {

class CResultDataSet;

class CResultQuery : public CScriptable {
 public:
  static constexpr ClassId CLASS_ID = 0xA000;
  static constexpr PropId PROP_CONFIG_CLASS_ID = 0xA001;  // u32
  static constexpr PropId PROP_RESULT_CLASS_ID = 0xA002;  // u32
  static constexpr PropId PROP_RESULT_OPTIONS = 0xA003;   // string
  static constexpr PropId PROP_PROPERTY_IDS = 0xA004;     // u32, unbounded: empty shows the defaults
  static constexpr PropId PROP_CONFIG_HANDLES = 0xA005;   // u32, unbounded: the covered objects
  static constexpr PropId PROP_INTERNAL_COOKIE = 0xA006;  // string

  static const CMetaClass& GetMetaClassStatic();
  const CMetaClass& GetMetaClass() const override;

  ClassId GetConfigClassId() const { return Get<uint32_t>(PROP_CONFIG_CLASS_ID); }
  void SetConfigClassId(ClassId id) { Set(PROP_CONFIG_CLASS_ID, static_cast<uint32_t>(id)); }
  ClassId GetResultClassId() const { return Get<uint32_t>(PROP_RESULT_CLASS_ID); }
  void SetResultClassId(ClassId id) { Set(PROP_RESULT_CLASS_ID, static_cast<uint32_t>(id)); }
  ResultType GetResultType() const { return ResultType(GetConfigClassId(), GetResultClassId()); }
  std::string GetResultOptions() const { return Get<std::string>(PROP_RESULT_OPTIONS); }
  void SetResultOptions(const std::string& options) { Set(PROP_RESULT_OPTIONS, options); }
  std::vector<PropId> GetPropertyIds() const;
  void SetPropertyIds(const std::vector<PropId>& ids);
  std::vector<StcHandle> GetConfigHandles() const;
  void SetConfigHandles(const std::vector<StcHandle>& handles);
  std::string GetInternalCookie() const { return Get<std::string>(PROP_INTERNAL_COOKIE); }
  void SetInternalCookie(const std::string& cookie) { Set(PROP_INTERNAL_COOKIE, cookie); }

  // The data set this query belongs to (its parent), or null.
  CResultDataSet* GetDataSet() const;
  // The properties rows are made of: the listed ones, else the result class's properties marked default
  // for subscription.
  std::vector<PropId> GetShownProperties() const;

  // The subscription this query asks for: its own fields, the data set's notify interval and paging.
  ResultSubscription BuildSubscription();
  // Subscribes (again, when subscribed already) through the result module. False when no handler serves
  // the type or the query has no data set.
  bool Subscribe();
  // Ends the subscription and takes its results out of the data set. Nothing when not subscribed.
  void Unsubscribe();
  bool IsSubscribed() const { return m_subscriptionId != 0; }
  uint32_t GetSubscriptionId() const { return m_subscriptionId; }
  // True when the query's own subscription asks for the same as `subscription`: same type, same covered
  // objects.
  bool HasEquivalentSubscription(const ResultSubscription& subscription) const;

  // The results the handler gave this query, live ones only, in the order they came.
  ScriptableVec GetResults() const;
  // Set by the relation listener when a result parent gained a result of this query's class; the data
  // set then asks the handler to update before it collects.
  bool NeedsRefresh() const { return m_needsRefresh; }
  void ClearRefresh() { m_needsRefresh = false; }

  // Unsubscribes: a query ends its subscription before it goes, so no listener outlives it.
  bool OnMarkDelete() override;

 private:
  void OnResultsAdded(const ResultSubscription& subscription, const ScriptableVec& results);
  void OnResultsRemoved(const ResultSubscription& subscription, const std::vector<StcHandle>& handles);
  void OnRelationChanged(CScriptable* parent, RelationType rel, CScriptable* other, bool added);
  void OnPageInfo(uint16_t pageNumber, uint16_t totalPage, uint16_t recordsPerPage);
  void Forget(StcHandle result);

  uint32_t m_subscriptionId = 0;
  ResultSubscription m_subscription;
  std::vector<StcHandle> m_results;
  bool m_needsRefresh = false;
};

}  // namespace framework
}  // namespace kel
