/*
 * Gathers the values of subscribed queries into rows, on request or from a timer thread. Queries
 * hang below the data set as ParentChild objects, and results are tied to it by ResultChild.
 * Collect goes through each query's handler, which decides what is shown and names the series.
 * StartCollecting starts a CResultCollector, which finds the data set by handle and calls Collect
 * under the task hold at each interval. The timer is stopped on deletion, on destruction and
 * before a restart.
 */
#include "kelhost/ResultDataSet.h"

#include <algorithm>
#include <chrono>

#include "kelhost/HandleRegistry.h"
#include "kelhost/ResultModule.h"
#include "kelhost/ResultQuery.h"
#include "model/HostClassDef.h"
#include "results/ResultCollector.h"

namespace kel {
namespace framework {

namespace {

const TagEntry kDataSetTags[] = {{"name", "framework.ResultDataSet"},   {"id", "0x9000"},
                                 {"baseClass", "framework.Scriptable"}, {"canCreate", "true"},
                                 {"displayName", "Result Data Set"},    {nullptr, nullptr}};
const TagEntry kNotifyIntervalTags[] = {
    {"name", "NotifyInterval"}, {"id", "0x9001"},       {"type", "u32"},
    {"default", "1000"},        {"category", "config"}, {"displayName", "Notify Interval (ms)"},
    {nullptr, nullptr}};
const TagEntry kPageNumberTags[] = {{"name", "PageNumber"}, {"id", "0x9002"},
                                    {"type", "u16"},        {"default", "1"},
                                    {"category", "config"}, {"displayName", "Page Number"},
                                    {nullptr, nullptr}};
const TagEntry kRecordsPerPageTags[] = {
    {"name", "RecordsPerPage"}, {"id", "0x9003"},       {"type", "u16"},
    {"default", "100"},         {"category", "config"}, {"displayName", "Records per Page"},
    {nullptr, nullptr}};
const TagEntry kTotalPageTags[] = {{"name", "TotalPage"}, {"id", "0x9004"},
                                   {"type", "u16"},       {"default", "1"},
                                   {"category", "state"}, {"displayName", "Total Page"},
                                   {nullptr, nullptr}};
const TagEntry kQueriesRelation[] = {{"name", "ParentQueries"},
                                     {"id", "0x9005"},
                                     {"type", "ParentChild"},
                                     {"srcClassRef", "framework.ResultDataSet"},
                                     {"dstClassRef", "framework.ResultQuery"},
                                     {"minOccurs", "0"},
                                     {"maxOccurs", "unbounded"},
                                     {nullptr, nullptr}};
const TagEntry kResultsRelation[] = {{"name", "ResultChildResults"},
                                     {"id", "0x9006"},
                                     {"type", "ResultChild"},
                                     {"srcClassRef", "framework.ResultDataSet"},
                                     {"dstClassRef", "framework.Result"},
                                     {"minOccurs", "0"},
                                     {"maxOccurs", "unbounded"},
                                     {nullptr, nullptr}};

const bool s_registered = (CResultDataSet::GetMetaClassStatic(), true);

// Timers tick at least this often apart.
constexpr uint32_t kMinIntervalMs = 10;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

const CMetaClass& CResultDataSet::GetMetaClassStatic() {
  // As a function-local static the definition is built once, and the base class's definition is
  // built before it because it is an argument.
  static HostClassDef def(
      kDataSetTags, &CScriptable::GetMetaClassStatic(), [] { return new CResultDataSet(); },
      {{kNotifyIntervalTags, {}}, {kPageNumberTags, {}}, {kRecordsPerPageTags, {}}, {kTotalPageTags, {}}},
      {kQueriesRelation, kResultsRelation});
  return def.Get();
}

const CMetaClass& CResultDataSet::GetMetaClass() const { return GetMetaClassStatic(); }

CResultDataSet::CResultDataSet() = default;

CResultDataSet::~CResultDataSet() { StopCollecting(); }

std::vector<CResultQuery*> CResultDataSet::GetQueries() const {
  std::vector<CResultQuery*> out;
  // A query marked as deleted is left out even if it is still related to the data set.
  for (CScriptable* obj : GetObjects(CResultQuery::CLASS_ID, ParentChild))
    if (auto* q = ConvertToType<CResultQuery>(obj); q && !q->IsDeleted()) out.push_back(q);
  return out;
}

// Makes one row per result and shown property: two results with three shown properties give up to
// six rows. Rows are both returned and passed to the listener.
std::vector<ResultRow> CResultDataSet::Collect(int64_t timeMs) {
  // A negative time stands for now. It is fixed once, so the rows of one collection share a
  // timestamp.
  if (timeMs < 0) timeMs = NowMs();
  std::vector<ResultRow> rows;
  CResultModule& module = CResultModule::Instance();
  for (CResultQuery* q : GetQueries()) {
    if (!q->IsSubscribed()) continue;
    CResultHandler* handler = module.GetSubscriptionHandler(q->GetSubscriptionId());
    if (handler == nullptr) continue;
    // A result parent gained a result since the last time: the handler decides whether it is shown.
    if (q->NeedsRefresh()) {
      // Cleared before the refresh, so that a mark set while refreshing is not wiped and counts
      // for the next collection.
      q->ClearRefresh();
      module.Refresh(*handler);
    }
    const ResultType type = q->GetResultType();
    const std::vector<PropId> props = q->GetShownProperties();
    for (CScriptable* r : q->GetResults()) {
      // A result that the query finds but that is not a ResultChild of this data set gives no
      // rows.
      if (!HasObject(r, ResultChild) || !handler->IsOkToChart(type, *r, *q)) continue;
      const CScriptable* parent = r->GetParent();
      for (PropId id : props) {
        const CMetaProperty* mp = r->GetMetaClass().FindProperty(id);
        // Results of one query can differ in class, so a property that this result does not have
        // is passed over without an error.
        if (mp == nullptr || r->FindProperty(id) == nullptr) continue;
        ResultRow row;
        row.timeMs = timeMs;
        row.object = r->GetObjectHandle();
        row.objectName = r->GetName();
        row.parent = parent ? parent->GetObjectHandle() : NULL_STCHANDLE;
        row.resultClassId = r->GetClassId();
        row.resultClass = r->GetMetaClass().GetName();
        row.propertyId = id;
        row.property = mp->GetName();
        row.value = r->GetAsString(id);
        row.seriesName = handler->BuildChartSeriesName(type, *r, id);
        row.query = q->GetObjectHandle();
        rows.push_back(std::move(row));
      }
    }
  }
  // The listener runs before Collect returns and on the same thread, which is the timer's own for
  // timed collections. A round without rows does not call it.
  if (m_listener && !rows.empty()) m_listener(rows);
  return rows;
}

void CResultDataSet::StartCollecting() {
  // Ends an earlier timer first, so the data set has at most one.
  StopCollecting();
  // The interval is read here and stays fixed for this timer, so a changed NotifyInterval counts
  // from the next start. Low values are raised to the minimum: 0 becomes 10, while 1000 stays.
  m_collector =
      std::make_unique<CResultCollector>(GetObjectHandle(), std::max(GetNotifyInterval(), kMinIntervalMs));
}

// Does nothing without a timer, so it can be called repeatedly. Stop gives up the task hold while
// it waits for the thread, so other threads may change the model before this returns.
void CResultDataSet::StopCollecting() {
  if (!m_collector) return;
  m_collector->Stop();
  m_collector.reset();
}

// Ends the timer as soon as the object is marked for deletion, instead of leaving that to the
// destructor.
bool CResultDataSet::OnMarkDelete() {
  StopCollecting();
  return true;
}

}  // namespace framework
}  // namespace kel
