#pragma once
// The shell as a result view. A project or sequence file declares views (a result class, the objects by
// name, the properties, a notify interval and, for results shown a page at a time, the page); the shell
// subscribes them through the host's result framework before the first step, collects while the sequence
// runs (each view's data set collects on a timer thread of its own, taking the task hold for each
// collection) and unsubscribes after the last step. Under the task hold, on the shell's main thread.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "CollectedSeries.h"
#include "YamlSupport.h"
#include "kelhost/ResultDataSet.h"

namespace edc_host {

class ModelBuilder;
class SecretMask;

struct ResultViewInput {
  std::string name;
  std::string resultClass;              // meta-class name
  std::vector<std::string> objects;     // names as the sequence uses them; empty: every object
  std::vector<std::string> properties;  // property names; empty: the class's default ones
  uint32_t intervalMs = 1000;
  std::optional<uint16_t> page;  // the CPU or NIC id for VMware CPU and NIC results
  std::string file;
  int line = 0;
  int column = 0;
};

// The "views" list of a project or sequence file (absent or null: none). Throws InputError.
std::vector<ResultViewInput> ReadResultViews(const YamlFile& file, const YAML::Node& node);

class ResultViews {
 public:
  ResultViews(std::vector<ResultViewInput> views, ModelBuilder& model, SecretMask& mask);
  // Stops any collection still running (without unsubscribing).
  ~ResultViews();
  ResultViews(const ResultViews&) = delete;
  ResultViews& operator=(const ResultViews&) = delete;

  // Checks every view against the plug-in's meta-data and the built model. Throws InputError at the
  // view's line.
  void Prepare();
  // Subscribes every view and starts its collection.
  void Start();
  // Stops the collection, collects once more (so each series ends with the values the run left),
  // unsubscribes and deletes the views' objects.
  void Stop();

  const std::vector<CollectedSeries>& Series() const { return m_series; }
  // The printed summary: per view its series, each with its point count and last value.
  std::vector<std::string> Summary() const;

 private:
  struct Prepared {
    kel::framework::ClassId configClass = 0;
    kel::framework::ClassId resultClass = 0;
    std::vector<kel::framework::PropId> properties;
    std::vector<uint32_t> objects;
  };
  void OnRows(const std::vector<kel::framework::ResultRow>& rows);

  std::vector<ResultViewInput> m_views;
  ModelBuilder& m_model;
  SecretMask& m_mask;
  std::vector<Prepared> m_prepared;
  std::vector<uint32_t> m_dataSets;               // per view
  std::map<uint32_t, std::size_t> m_viewOfQuery;  // query handle -> view
  std::map<std::tuple<std::size_t, uint32_t, kel::framework::PropId>, std::size_t> m_seriesIndex;
  std::vector<CollectedSeries> m_series;
  std::vector<std::size_t> m_seriesView;  // the view of each series
};

// An entry of the report's "series": the series with its points as [timeMs, value] pairs.
nlohmann::ordered_json SeriesEntryToJson(const CollectedSeries& series);

}  // namespace edc_host
