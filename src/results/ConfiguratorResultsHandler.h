#pragma once
// The plug-in's handler in the host's result framework: it serves the plug-in's results (ports, sessions,
// dummy devices, VMware statistics) to result views and charts. For subscribed objects it makes their
// results result children, so the host collects them, and takes that away again when the subscription
// ends; the VMware CPU and NIC results are shown one CPU or NIC per page, chosen by the subscription's
// paging cookie. One process-wide instance, registered by PluginRegister; called by the host's result
// framework under the task hold, and takes no locks of its own.
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "kelhost/ResultHandler.h"

namespace kel {
namespace configurator {

class CConfiguratorResultsLocator;

class CConfiguratorResultsHandler : public ::kel::framework::CResultHandler {
 public:
  using ResultSubscription = ::kel::framework::ResultSubscription;
  using ResultType = ::kel::framework::ResultType;
  using CScriptable = ::kel::framework::CScriptable;

  // Made on first call, destroyed at process exit.
  static CConfiguratorResultsHandler& Instance();

  ~CConfiguratorResultsHandler() override = default;
  std::string GetName() const override;
  ::kel::framework::ResultTypeVector GetResultTypeVector() const override;
  void HandleRequest(const ::kel::framework::ResultSpec& spec) override;
  using CResultHandler::HandleSubscribe;
  void HandleSubscribe(const ResultSubscription& subscription, uint32_t id) override;
  void HandleUnsubscribe(uint32_t id) override;
  using CResultHandler::UpdateSubscription;
  void UpdateSubscription() override;
  using CResultHandler::CollectAndSave;
  void CollectAndSave() override;
  // Throws CKelLogicError when a CPU or NIC result is not shown by a data set.
  void BuildResultSubscriptionFromResult(ResultSubscription& subscription, CScriptable& result) override;
  std::string BuildChartSeriesName(const ResultType& type, CScriptable& result,
                                   ::kel::framework::PropId propertyId) override;
  bool IsOkToChart(const ResultType& type, CScriptable& object,
                   ::kel::framework::CResultQuery& query) override;

  // The stored copies of the current subscriptions, by id.
  const std::map<uint32_t, ResultSubscription>& GetSubscriptions() const { return m_subscriptions; }

 private:
  CConfiguratorResultsHandler();

  void AddResultObjects(CScriptable& session, ::kel::framework::ClassId resultClass);
  void DeleteResultObjects(CScriptable& session, ::kel::framework::ClassId resultClass);
  void UpdateVmwareResultsSubscription();
  void MatchResultSubscription(const ResultSubscription& subscription,
                               ::kel::framework::ScriptableVec& results);
  bool ValidatePageNumber(const ResultSubscription& subscription, const CScriptable& result) const;
  void InternalCookieParse(ResultSubscription& subscription);
  void InternalCookieSet(ResultSubscription& subscription);

  std::map<uint32_t, ResultSubscription> m_subscriptions;
  std::list<ResultSubscription> m_removedSubscriptions;
  const CConfiguratorResultsLocator* m_locator;
};

}  // namespace configurator
}  // namespace kel
