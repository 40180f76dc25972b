/*
 * Turns the "views" list of an input file into live result subscriptions and gathers what they
 * deliver as time series for the report and the printed summary. ReadResultViews checks the shape
 * of the YAML only; Prepare resolves names against the model and the class registry; Start creates
 * one data set with one query per view; OnRows files each row into a series until Stop. Prepare
 * has to run before Start, which walks the views and their prepared entries by the same index. The
 * series outlive the data sets, so Summary still works after Stop.
 */
#include "ResultViews.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "InputError.h"
#include "ModelBuilder.h"
#include "NearestNames.h"
#include "ResultValues.h"
#include "SecretMask.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/Result.h"
#include "kelhost/ResultModule.h"
#include "kelhost/ResultQuery.h"
#include "kelhost/ScriptableCreator.h"

namespace edc_host {

using kel::framework::CHandleRegistry;
using kel::framework::CMetaClass;
using kel::framework::CMetaClassManager;
using kel::framework::CResultDataSet;
using kel::framework::CResultModule;
using kel::framework::CResultQuery;
using kel::framework::CScriptable;
using kel::framework::CScriptableCreator;
using kel::framework::ResultRow;

namespace {

uint64_t ReadNumber(const YamlFile& file, const YAML::Node& node, const std::string& what, uint64_t min,
                    uint64_t max) {
  // strtoull reports overflow only through errno, which it never resets itself, hence the clearing
  // beforehand. It also accepts "-1" and wraps it to a huge value, so a leading minus is refused
  // by hand. The end pointer catches trailing text: "10ms" stops at the "m" and fails.
  const std::string text = file.Scalar(node, what);
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 || v < min || v > max)
    file.Fail(node, what + ": expected a whole number from " + std::to_string(min) + " to " +
                        std::to_string(max) + ", got \"" + text + "\"");
  return v;
}

std::vector<std::string> ReadNames(const YamlFile& file, const YAML::Node& node, const std::string& what) {
  std::vector<std::string> out;
  // A missing or null key gives an empty list and is no error; an empty name inside a list is one.
  if (!node || node.IsNull()) return out;
  for (std::string& item : file.Value(node, what).items) {
    if (item.empty()) file.Fail(node, what + ": an empty name");
    out.push_back(std::move(item));
  }
  return out;
}

// The paging text the results handler reads: one record, the given page.
std::string PagingCookie(uint16_t page, uint32_t intervalMs) {
  // For page 3 and 500 ms this gives
  // "RecordsPerPage:1,PageNumber:3,TotalPage:1,NotifyInterval:500,", trailing comma included.
  return "RecordsPerPage:1,PageNumber:" + std::to_string(page) +
         ",TotalPage:1,NotifyInterval:" + std::to_string(intervalMs) + ",";
}

// Counters stay whole numbers in the report.
nlohmann::ordered_json PointValue(const SeriesPoint& p) {
  if (!p.number) return p.text;
  const double v = *p.number;
  // Below 2^53 a double holds every whole number exactly, so 12.0 becomes 12 while 12.5 stays as
  // it is. The bound also keeps infinity, which equals its own floor, away from the integer cast;
  // NaN fails the first comparison.
  if (std::floor(v) == v && std::fabs(v) < 9007199254740992.0) return static_cast<int64_t>(v);
  return v;
}

}  // namespace

std::vector<ResultViewInput> ReadResultViews(const YamlFile& file, const YAML::Node& node) {
  std::vector<ResultViewInput> out;
  if (!node || node.IsNull()) return out;
  file.RequireSequence(node, "views");
  for (std::size_t i = 0; i < node.size(); ++i) {
    const YAML::Node v = node[i];
    const std::string where = "views[" + std::to_string(i) + "]";
    file.RequireMap(v, where);
    file.CheckKeys(v, {"name", "resultClass", "objects", "properties", "interval", "page"}, where);
    ResultViewInput view;
    // The position is kept with the view because Prepare and Start find their errors long after
    // the YAML node is gone, and still point at this entry.
    view.file = file.Path();
    view.line = YamlFile::Line(v);
    view.column = YamlFile::Column(v);
    // Default names count from 1 while error positions count from 0: the unnamed entry views[0] is
    // called "view 1".
    view.name = v["name"] ? file.Scalar(v["name"], where + ".name") : "view " + std::to_string(i + 1);
    if (!v["resultClass"]) file.Fail(v, where + ": \"resultClass\" is required");
    view.resultClass = file.Scalar(v["resultClass"], where + ".resultClass");
    view.objects = ReadNames(file, v["objects"], where + ".objects");
    view.properties = ReadNames(file, v["properties"], where + ".properties");
    // The host collects at most every 10 ms.
    if (v["interval"])
      view.intervalMs = static_cast<uint32_t>(
          ReadNumber(file, v["interval"], where + ".interval", 10, std::numeric_limits<uint32_t>::max()));
    // Page 0 is a valid page and differs from no page at all, which leaves paging off in Start.
    if (v["page"])
      view.page = static_cast<uint16_t>(
          ReadNumber(file, v["page"], where + ".page", 0, std::numeric_limits<uint16_t>::max()));
    out.push_back(std::move(view));
  }
  return out;
}

ResultViews::ResultViews(std::vector<ResultViewInput> views, ModelBuilder& model, SecretMask& mask)
    : m_views(std::move(views)), m_model(model), m_mask(mask) {}

ResultViews::~ResultViews() {
  // Covers a run that ends without Stop, for instance when Start throws halfway: the row listener
  // is bound to this object and must not be called once it is gone. After Stop the list is empty
  // and nothing happens here.
  for (uint32_t h : m_dataSets)
    if (auto* ds = kel::framework::ConvertToType<CResultDataSet>(CHandleRegistry::FindObject(h)))
      ds->StopCollecting();
}

void ResultViews::Prepare() {
  m_prepared.clear();
  for (const ResultViewInput& v : m_views) {
    // Always throws, and the code below relies on that: mc, prop and obj are used without another
    // null check.
    auto fail = [&](const std::string& problem) {
      throw InputError(v.file, v.line, v.column, "view \"" + v.name + "\": " + problem);
    };
    Prepared p;
    const CMetaClass* mc = CMetaClassManager::Instance().GetClass(v.resultClass);
    if (mc == nullptr || !mc->IsTypeOf(kel::framework::CResult::CLASS_ID)) {
      std::vector<std::string> known;
      // Abstract classes are left out of the suggestions.
      for (const CMetaClass* c : CMetaClassManager::Instance().GetClasses())
        if (c->IsTypeOf(kel::framework::CResult::CLASS_ID) && !c->IsAbstract()) known.push_back(c->GetName());
      fail("\"" + v.resultClass + "\" is not a result class" + DidYouMean(v.resultClass, known));
    }
    p.resultClass = mc->GetClassId();
    // The first handler entry that serves the class decides the configuration class; 0 stands for
    // "none found yet", so later matches change nothing.
    for (kel::framework::CResultHandler* h : CResultModule::Instance().GetResultHandlers()) {
      for (const kel::framework::ResultType& t : h->GetResultTypeVector())
        if (t.resultClassId == p.resultClass && p.configClass == 0) p.configClass = t.configClassId;
    }
    if (p.configClass == 0) fail("no result handler serves " + v.resultClass);
    for (const std::string& name : v.properties) {
      const kel::framework::CMetaProperty* prop = mc->FindProperty(name);
      if (prop == nullptr) {
        std::vector<std::string> known;
        for (const kel::framework::CMetaProperty* p : mc->GetAllProperties()) known.push_back(p->GetName());
        fail(v.resultClass + " has no property \"" + name + "\"" + DidYouMean(name, known));
      }
      p.properties.push_back(prop->GetId());
    }
    // Names are resolved to handles here, so the objects must already exist in the model when
    // Prepare runs.
    for (const std::string& name : v.objects) {
      CScriptable* obj = m_model.Resolve(name);
      if (obj == nullptr) fail("no object named \"" + name + "\"");
      p.objects.push_back(obj->GetObjectHandle());
    }
    m_prepared.push_back(std::move(p));
  }
}

void ResultViews::Start() {
  for (std::size_t i = 0; i < m_views.size() && i < m_prepared.size(); ++i) {
    const ResultViewInput& v = m_views[i];
    const Prepared& p = m_prepared[i];
    auto* ds =
        kel::framework::ConvertToType<CResultDataSet>(CScriptableCreator::Create(CResultDataSet::CLASS_ID));
    if (ds == nullptr) throw InputError(v.file, v.line, v.column, "view \"" + v.name + "\" cannot be made");
    // Recorded before anything below can throw, so that a failed start still leaves the data set
    // to Stop or the destructor.
    m_dataSets.push_back(ds->GetObjectHandle());
    ds->SetName(v.name);
    ds->SetNotifyInterval(v.intervalMs);
    auto* q =
        kel::framework::ConvertToType<CResultQuery>(CScriptableCreator::Create(CResultQuery::CLASS_ID, ds));
    if (q == nullptr) throw InputError(v.file, v.line, v.column, "view \"" + v.name + "\" cannot be made");
    // OnRows drops rows whose query is not in this map, so the entry is made before the
    // subscription.
    m_viewOfQuery[q->GetObjectHandle()] = i;
    q->SetConfigClassId(p.configClass);
    q->SetResultClassId(p.resultClass);
    q->SetPropertyIds(p.properties);
    q->SetConfigHandles(p.objects);
    // The page goes to both the data set and, as text, the query; the two have to agree.
    if (v.page) {
      ds->SetPageNumber(*v.page);
      ds->SetRecordsPerPage(1);
      ds->SetTotalPage(1);
      q->SetInternalCookie(PagingCookie(*v.page, v.intervalMs));
    }
    // The listener is in place before subscribing and collecting, so no early row is missed.
    ds->SetRowListener(kel::framework::MakeDelegate(this, &ResultViews::OnRows));
    if (!q->Subscribe())
      throw InputError(v.file, v.line, v.column, "view \"" + v.name + "\": the subscription was refused");
    ds->StartCollecting();
  }
}

void ResultViews::Stop() {
  for (uint32_t h : m_dataSets) {
    auto* ds = kel::framework::ConvertToType<CResultDataSet>(CHandleRegistry::FindObject(h));
    if (ds == nullptr || ds->IsDeleted()) continue;
    ds->StopCollecting();
    // One last collection by hand, after the periodic one has stopped but before the queries
    // unsubscribe, picks up what came in since the last interval.
    ds->Collect();
    for (CResultQuery* q : ds->GetQueries()) q->Unsubscribe();
    ds->MarkDelete();
  }
  m_dataSets.clear();
}

void ResultViews::OnRows(const std::vector<ResultRow>& rows) {
  for (const ResultRow& row : rows) {
    auto view = m_viewOfQuery.find(row.query);
    if (view == m_viewOfQuery.end()) continue;
    // The view is part of the key, so the same property of the same object shown in two views
    // makes two separate series.
    const auto key = std::make_tuple(view->second, row.object, row.propertyId);
    auto it = m_seriesIndex.find(key);
    if (it == m_seriesIndex.end()) {
      // Names are taken once, from the first row of a series; later rows add points only, so
      // renaming or deleting the object does not alter them.
      CollectedSeries s;
      s.view = m_mask.Apply(m_views[view->second].name);
      s.resultClass = row.resultClass;
      s.object = m_mask.Apply(OwnerLabel(CHandleRegistry::FindObject(row.parent)));
      s.result = m_mask.Apply(row.objectName);
      s.property = row.property;
      std::string display = row.property;
      if (const CMetaClass* mc = CMetaClassManager::Instance().GetClass(row.resultClassId))
        if (const kel::framework::CMetaProperty* p = mc->FindProperty(row.propertyId))
          display = p->GetDisplayName();
      // A series name sent with the row wins. Otherwise owner "dev1/p2" and display name "Frames"
      // give "dev1/p2.Frames".
      s.name = m_mask.Apply(row.seriesName.empty() ? s.object + "." + display : row.seriesName);
      // The index is the size before the push, so this must come first. m_series and m_seriesView
      // grow together, entry for entry; Summary depends on it.
      it = m_seriesIndex.emplace(key, m_series.size()).first;
      m_series.push_back(std::move(s));
      m_seriesView.push_back(view->second);
    }
    SeriesPoint point;
    point.timeMs = row.timeMs;
    point.text = m_mask.Apply(row.value);
    // Parsed from the masked text, so a value the mask replaced does not come back as a number.
    point.number = AsNumber(point.text);
    m_series[it->second].points.push_back(std::move(point));
  }
}

std::vector<std::string> ResultViews::Summary() const {
  std::vector<std::string> out;
  if (m_views.empty()) return out;
  out.push_back("Result views");
  for (std::size_t i = 0; i < m_views.size(); ++i) {
    const ResultViewInput& v = m_views[i];
    std::vector<const CollectedSeries*> mine;
    // m_views holds the names as read, so the mask is applied here again; the series texts were
    // masked when stored.
    const std::string name = m_mask.Apply(v.name);
    for (std::size_t k = 0; k < m_series.size(); ++k)
      if (m_seriesView[k] == i) mine.push_back(&m_series[k]);
    out.push_back("view \"" + name + "\" (" + v.resultClass + ", every " + std::to_string(v.intervalMs) +
                  " ms" + (v.page ? ", page " + std::to_string(*v.page) : std::string()) +
                  "): " + (mine.empty() ? "nothing collected" : std::to_string(mine.size()) + " series"));
    for (const CollectedSeries* s : mine)
      out.push_back("  " + s->name + ": " + std::to_string(s->points.size()) + " points, last " +
                    (s->points.empty() ? std::string("-") : s->points.back().text));
  }
  return out;
}

nlohmann::ordered_json SeriesEntryToJson(const CollectedSeries& s) {
  // Made as an array explicitly, so a series without points gives [] and not null. Each point
  // becomes a pair such as [1000, 42].
  nlohmann::ordered_json points = nlohmann::ordered_json::array();
  for (const SeriesPoint& p : s.points) points.push_back({p.timeMs, PointValue(p)});
  return {{"view", s.view},     {"name", s.name},     {"resultClass", s.resultClass},
          {"object", s.object}, {"result", s.result}, {"property", s.property},
          {"points", points}};
}

}  // namespace edc_host
