#pragma once
// A result handler: the part of the result framework that serves the results of some result types to
// result views and charts. The module (CResultModule) routes every subscription of a handler's types to
// it, under the task hold. The base behaviours below are what a handler gets unless it overrides them.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "kelhost/ResultSubscription.h"

namespace kel {
namespace framework {

class CResultDataSet;
class CResultQuery;

class CResultHandler {
 public:
  virtual ~CResultHandler() = default;

  // Base: "CResultHandler".
  virtual std::string GetName() const;
  // The types the handler serves; asked once, when it is registered. Base: none.
  virtual ResultTypeVector GetResultTypeVector() const;
  // A one-off request. Base: nothing.
  virtual void HandleRequest(const ResultSpec& spec);
  // Subscribe with an extra host number the base does not use. Base: HandleSubscribe(subscription, id).
  virtual void HandleSubscribe(const ResultSubscription& subscription, uint32_t id, uint32_t extra);
  // A new subscription under `id`; the module calls UpdateSubscription() after it. Base: nothing.
  virtual void HandleSubscribe(const ResultSubscription& subscription, uint32_t id);
  // The subscription `id` ended; the module calls UpdateSubscription() after it. Base: nothing.
  virtual void HandleUnsubscribe(uint32_t id);
  // The subscription `id` changed. Base: HandleUnsubscribe(id), then HandleSubscribe(subscription, id).
  virtual void UpdateSubscription(const ResultSubscription& subscription, uint32_t id);
  // Subscriptions changed: bring the result children and listeners in line. Base: nothing.
  virtual void UpdateSubscription();
  // Around every UpdateSubscription(). Base: nothing.
  virtual void PreUpdateSubscription();
  virtual void PostUpdateSubscription();
  // End-of-test saving of results. Base: nothing.
  virtual void CollectAndSave(bool endOfTest, const std::set<ClassId>& classIds);
  virtual void CollectAndSave();
  // Base: nothing.
  virtual void PauseSubscription(uint32_t id, bool pause);
  // Base: clears every result of the handler's result classes held (as result child) by the object with
  // that handle or by any object below it.
  virtual void ClearResults(StcHandle handle);
  // Base: the ports among the objects with those handles and every port below them, each once.
  virtual void GetPortsFromContainers(const std::vector<StcHandle>& containers, ScriptableVec& ports);
  // A subscription that charts this one result. Base: result class = the result's class, configuration
  // class = its parent's class, covered objects = its parent.
  virtual void BuildResultSubscriptionFromResult(ResultSubscription& subscription, CScriptable& result);
  // The name of the chart series of one property of a result. Base: empty (the handler does not name
  // it; the view names it).
  virtual std::string BuildChartSeriesName(const ResultType& type, CScriptable& result, PropId propertyId);
  // Around the end-of-test processing of a data set. Base: nothing.
  virtual void PreProcessResultDataSetForEot(CResultDataSet& dataSet);
  virtual void PostProcessResultDataSetForEot(CResultDataSet& dataSet);
  // Whether a view may show (chart) `object` for `query`. Base: true when the object is a result of the
  // type's result class and the query is subscribed.
  virtual bool IsOkToChart(const ResultType& type, CScriptable& object, CResultQuery& query);
};

}  // namespace framework
}  // namespace kel
