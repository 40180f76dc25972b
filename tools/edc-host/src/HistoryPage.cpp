/*
 * Builds the history page from a results database in two phases: runs, steps and the list of
 * series are read first, then the page is written. RunReport prepares the inputs and turns
 * failures into exit codes; WriteHistoryPage fixes the order of the reads. The list of runs,
 * oldest first, sets the columns, and a map from run id to place ties each later row to its run.
 * Reading the steps also fills the counts in the runs, which the table and the pass rate chart
 * need. The numbers of the series are queried only while the charts are written, one series at a
 * time, so the reader must stay open until the page is done.
 */
#include "HistoryPage.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "CommandLine.h"
#include "Console.h"
#include "HtmlPage.h"
#include "InputError.h"
#include "OutputText.h"
#include "PluginLoader.h"
#include "ReportFile.h"
#include "ResultsReader.h"
#include "kelhost/Logger.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/TaskManager.h"

namespace edc_host {

namespace {

using html::Cell;

// These three turn a NULL column into an empty text or 0. Where NULL has a meaning of its own, as
// for the end time and the exit status, the caller tests the optional first.
std::string Text(const std::optional<std::string>& v) { return v ? *v : std::string(); }
int64_t Int(const std::optional<std::string>& v) { return v ? std::strtoll(v->c_str(), nullptr, 10) : 0; }
double Number(const std::optional<std::string>& v) { return v ? std::strtod(v->c_str(), nullptr) : 0; }

struct Run {
  std::string id;
  int64_t startedMs = 0;
  std::optional<int64_t> endedMs;  // none for a run that was cut off
  std::string sequence;
  std::optional<int64_t> exitStatus;
  // Filled by ReadSteps, 0 until then. What is left of steps after expected and skipped is the
  // count of steps not as expected.
  std::size_t steps = 0, expected = 0, skipped = 0;
  std::string Label() const { return "#" + id; }
};

// One run's result for one step row of the grid; a run without that step has an empty optional
// instead.
struct StepCell {
  std::string outcome;
  bool asExpected = false;
  std::string error;
};

// "?, ?, ?" for the runs' ids.
std::string Marks(std::size_t n) {
  std::string marks;
  for (std::size_t i = 0; i < n; ++i) marks += i ? ", ?" : "?";
  return marks;
}

// LIKE's wildcards in a name taken as it is.
std::string LikeLiteral(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The backslash is the escape character the query declares, so it needs escaping itself: "a_b"
    // becomes "a\_b" and no longer matches "axb".
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string Percent(double value) {
  char text[16];
  // Rounded to a whole number: 2 steps of 3 give 66.67 and read "67 %".
  std::snprintf(text, sizeof text, "%.0f %%", value);
  return text;
}

std::string Seconds(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(ms) / 1000.0);
  return text;
}

// The newest runs, oldest first.
std::vector<Run> ReadRuns(ResultsReader& reader, const HistoryRequest& request) {
  std::string sql = "SELECT id, started_ms, ended_ms, sequence, exit_status FROM runs";
  std::vector<std::string> params;
  if (!request.sequence.empty()) {
    // A path as the runs hold it, or its file name.
    sql += " WHERE sequence = ? OR sequence LIKE ? ESCAPE '\\'";
    // One value for each placeholder, in their order. The leading "%/" matches a file name only
    // after a slash, so "a.json" finds "x/a.json" but not "x/ba.json".
    params = {request.sequence, "%/" + LikeLiteral(request.sequence)};
  }
  // Parameters are bound as texts, hence the cast to a number for LIMIT. Descending order makes
  // the limit keep the newest runs.
  sql += " ORDER BY id DESC LIMIT CAST(? AS INTEGER)";
  params.push_back(std::to_string(request.last));
  std::vector<Run> runs;
  for (const ResultsRow& r : reader.Query(sql, params)) {
    Run run;
    run.id = Text(r[0]);
    run.startedMs = Int(r[1]);
    // Stays empty for NULL, which the table shows as "cut off" and the duration chart leaves out.
    if (r[2]) run.endedMs = Int(r[2]);
    run.sequence = Text(r[3]);
    if (r[4]) run.exitStatus = Int(r[4]);
    // Inserting at the front turns the newest-first rows round: ids 9, 8, 7 end up as 7, 8, 9.
    runs.insert(runs.begin(), std::move(run));
  }
  return runs;
}

class HistoryPage {
 public:
  HistoryPage(ResultsReader& reader, const HistoryRequest& request, std::vector<Run> runs)
      : m_reader(reader), m_request(request), m_runs(std::move(runs)) {
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
      m_ids.push_back(m_runs[i].id);
      // The places stay valid because m_runs is neither reordered nor resized after this.
      m_column[m_runs[i].id] = i;
    }
  }

  void ReadSteps() {
    // Without runs the query would hold an empty IN list. ReadSeries returns early for the same
    // reason, and Write leaves before Charts.
    if (m_runs.empty()) return;
    const auto rows = m_reader.Query(
        "SELECT run_id, step_index, name, command, outcome, as_expected, error_text FROM steps WHERE run_id "
        "IN (" +
            Marks(m_ids.size()) + ") ORDER BY step_index, run_id",
        m_ids);
    for (const ResultsRow& r : rows) {
      // at() finds the id because the query asks for the ids in m_ids only.
      Run& run = m_runs[m_column.at(Text(r[0]))];
      // A step without a name goes by its command, in the grid's key as well as in its Name
      // column.
      const std::string name = Text(r[2]).empty() ? Text(r[3]) : Text(r[2]);
      // Index and name together make a row. If step 3 is "Load" in run 5 and "Reset" in run 6, the
      // grid gets two rows, each with an empty cell for the other run.
      const auto key = std::make_pair(Int(r[1]), name);
      if (!m_stepRow.count(key)) {
        m_stepRow[key] = m_steps.size();
        // The new row starts with an empty cell for each run. Rows are added as they first turn
        // up, so the query's order by step index becomes the grid's order.
        m_steps.push_back({key, std::vector<std::optional<StepCell>>(m_runs.size())});
      }
      StepCell cell{Text(r[4]), Int(r[5]) != 0, Text(r[6])};
      ++run.steps;
      run.expected += cell.asExpected ? 1 : 0;
      run.skipped += cell.outcome == "skipped" ? 1 : 0;
      // Comes after the counts, since the move empties the cell's texts. Should a run hold the
      // same index and name twice, the later row stays in the grid while both are counted.
      m_steps[m_stepRow[key]].second[m_column.at(Text(r[0]))] = std::move(cell);
    }
  }

  // The series with numbers, those that change first; one that never left 0 is an empty column.
  void ReadSeries() {
    // The query returns just the lowest and highest number of each series over all the chosen
    // runs. That is enough to tell a changing series from a constant one without reading its
    // points.
    if (m_runs.empty()) return;
    std::vector<Series> still;
    for (
        const ResultsRow& r : m_reader.Query(
            "SELECT o.class, o.owner, o.name, r.property, MIN(r.number), MAX(r.number) FROM result_objects o "
            "JOIN result_rows r ON r.object_id = o.id WHERE o.run_id IN (" +
                Marks(m_ids.size()) +
                ") AND r.number IS NOT NULL AND r.property <> 'Timestamp' GROUP BY o.class, o.owner, o.name, "
                "r.property ORDER BY o.class, o.owner, o.name, r.property",
            m_ids)) {
      const double low = Number(r[4]), high = Number(r[5]);
      // With lowest and highest both 0, no number in between can differ from 0. A constant 5 is
      // kept and goes to the end of the list.
      if (low == 0 && high == 0) continue;
      (low != high ? m_series : still).push_back({Text(r[0]), Text(r[1]), Text(r[2]), Text(r[3])});
    }
    m_series.insert(m_series.end(), still.begin(), still.end());
  }

  void Write(const html::Sink& out, const std::string& chartJs) {
    std::string page = html::Head("edc-host history: " + m_request.database) + "<h1>edc-host history</h1>\n";
    page += "<table>\n" + html::Info("Results database", m_request.database) +
            html::Info("Runs", m_request.sequence.empty() ? "the last " + std::to_string(m_request.last)
                                                          : "the last " + std::to_string(m_request.last) +
                                                                " of the sequence " + m_request.sequence) +
            "</table>\n";
    if (m_runs.empty()) {
      // The page closes here with its tail, so no table or chart code follows for an empty list of
      // runs.
      out(page + "<p id=\"no-runs\">The database holds no runs" +
          (m_request.sequence.empty() ? std::string()
                                      : " of the sequence " + EscapeMarkup(m_request.sequence)) +
          ".</p>\n" + html::Tail(chartJs));
      return;
    }
    // Handed out in pieces, so the points of the charts need not be held in one string with the
    // rest.
    out(page + RunsTable() + Grid());
    Charts(out);
    out(html::Tail(chartJs));
  }

 private:
  using Series =
      std::tuple<std::string, std::string, std::string, std::string>;  // class, owner, name, property

  std::string RunsTable() const {
    std::string t = "<h2>Runs</h2>\n<table id=\"runs\">\n" +
                    html::HeaderRow({"Run", "Started", "Sequence", "Steps", "As expected", "Not", "Skipped",
                                     "Pass rate", "Duration (s)", "Exit status"});
    for (const Run& r : m_runs) {
      // A run without an exit status counts as unexpected, so one that was cut off is not shown as
      // good.
      const bool good = r.exitStatus && *r.exitStatus == 0;
      // The pass rate is taken over all steps, skipped ones included: 10 steps with 7 as expected
      // and 1 skipped give 2 in the "Not" column and 70 %. A run without steps gets an empty rate,
      // which also avoids dividing by 0.
      t += std::string(good ? "<tr class=\"expected\">" : "<tr class=\"unexpected\">") + Cell(r.Label()) +
           Cell(IsoTime(r.startedMs)) + Cell(r.sequence) + Cell(std::to_string(r.steps)) +
           Cell(std::to_string(r.expected)) + Cell(std::to_string(r.steps - r.expected - r.skipped)) +
           Cell(std::to_string(r.skipped)) +
           Cell(r.steps ? Percent(100.0 * static_cast<double>(r.expected) / static_cast<double>(r.steps))
                        : "") +
           Cell(r.endedMs ? Seconds(*r.endedMs - r.startedMs) : "cut off") +
           Cell(r.exitStatus ? std::to_string(*r.exitStatus) : "") + "</tr>\n";
    }
    return t + "</table>\n";
  }

  // Rows: the steps by index and name; columns: the runs, oldest first.
  std::string Grid() const {
    std::vector<std::string> header = {"Step", "Name"};
    for (const Run& r : m_runs) header.push_back(r.Label());
    std::string g = "<h2>Steps across the runs</h2>\n<p>" + html::Badge("✓ passed", "good") +
                    html::Badge("✗ failed", "bad") + html::Badge("– skipped", "neutral") +
                    " green as expected, red not</p>\n<table id=\"grid\">\n" + html::HeaderRow(header);
    for (const auto& [key, cells] : m_steps) {
      g += "<tr>" + Cell(std::to_string(key.first)) + Cell(key.second);
      for (const auto& c : cells) {
        // This run has no such step; the empty cell keeps the later runs under their own headers.
        if (!c) {
          g += "<td class=\"grid\"></td>";
          continue;
        }
        // The mark tells the outcome and the colour tells whether it was expected, so a step that
        // was meant to fail and did shows a cross on green. An outcome other than passed or
        // skipped gets the cross.
        const char* mark = c->outcome == "passed" ? "✓" : c->outcome == "skipped" ? "–" : "✗";
        const char* cls = c->outcome == "skipped" ? "grid neutral" : c->asExpected ? "grid good" : "grid bad";
        g += std::string("<td class=\"") + cls + "\" title=\"" +
             EscapeMarkup(c->outcome + (c->error.empty() ? "" : ": " + c->error)) + "\">" + mark + "</td>";
      }
      g += "</tr>\n";
    }
    return g + "</table>\n";
  }

  // Writes the headings and figures first, then the data in strictly nested Begin and End calls.
  // The chooser's titles and its data both follow m_series, so they must keep the same order.
  void Charts(const html::Sink& out) {
    std::vector<std::string> labels;
    for (const Run& r : m_runs) labels.push_back(r.Label());
    std::vector<std::string> choices;
    for (const auto& [cls, owner, name, property] : m_series)
      choices.push_back(owner + " " + Quantity(cls, property).name + " (" + cls +
                        (name.empty() ? "" : ", " + name) + ")");
    out("<h2 id=\"charts\">Charts</h2>\n" +
        html::ChartWriter::Figures({"Pass rate per run", "Duration per run"}, choices, "A result series:"));
    if (choices.empty()) out("<p>The runs hold no result series with numbers.</p>\n");
    html::ChartWriter data(out);
    data.BeginData();
    // The axis is fixed at 0 to 100, so small changes in the rate are not stretched. Runs without
    // steps get no point but keep their label on the axis.
    data.BeginChart({"Pass rate per run", "run", "steps as expected (%)", labels, 0.0, 100.0});
    data.BeginSeries("pass rate");
    for (const Run& r : m_runs)
      if (r.steps)
        data.Point(r.Label(), 100.0 * static_cast<double>(r.expected) / static_cast<double>(r.steps));
    data.EndSeries();
    data.EndChart();
    // The axis starts at 0 and has no set upper end. Runs without an end time get no point.
    data.BeginChart({"Duration per run", "run", "duration (s)", labels, 0.0, std::nullopt});
    data.BeginSeries("duration");
    for (const Run& r : m_runs)
      if (r.endedMs) data.Point(r.Label(), static_cast<double>(*r.endedMs - r.startedMs) / 1000.0);
    data.EndSeries();
    data.EndChart();
    data.BeginChoices();
    // A line per run: the series' values over the seconds since that run started.
    for (const auto& [cls, owner, name, property] : m_series) {
      // The four values come first and the run ids after them, as the placeholders stand in the
      // query.
      std::vector<std::string> params = {cls, owner, name, property};
      params.insert(params.end(), m_ids.begin(), m_ids.end());
      const auto rows = m_reader.Query(
          "SELECT o.run_id, r.time_ms, r.number FROM result_objects o JOIN result_rows r ON r.object_id = "
          "o.id "
          "WHERE o.class = ? AND o.owner = ? AND o.name = ? AND r.property = ? AND r.number IS NOT NULL AND "
          "o.run_id IN (" +
              Marks(m_ids.size()) + ") ORDER BY o.run_id, r.time_ms",
          params);
      data.BeginChart({owner + " " + property,
                       "time since the run started (s)",
                       property,
                       {},
                       std::nullopt,
                       std::nullopt});
      // The run whose series is open, empty while none is. The rows are ordered by run, so a new
      // id means the previous run's points are complete and its series can be closed.
      std::string run;
      for (const ResultsRow& r : rows) {
        if (Text(r[0]) != run) {
          if (!run.empty()) data.EndSeries();
          run = Text(r[0]);
          data.BeginSeries(m_runs[m_column.at(run)].Label());
        }
        // Taking off each run's own start lays the runs over one another: a row at 12500 ms in a
        // run started at 10000 ms is drawn at 2.5 s.
        data.Point(static_cast<double>(Int(r[1]) - m_runs[m_column.at(run)].startedMs) / 1000.0,
                   Number(r[2]));
      }
      // Closes the last run's series, which no change of id has closed. Without rows none was
      // opened.
      if (!run.empty()) data.EndSeries();
      data.EndChart();
    }
    data.EndData();
  }

  // Uses the property name itself when the request has no display name function.
  html::Quantity Quantity(const std::string& resultClass, const std::string& property) const {
    return html::QuantityOf(m_request.displayName ? m_request.displayName(resultClass, property) : property);
  }

  // The reader and the request are held by reference, so both must outlive the page object.
  ResultsReader& m_reader;
  const HistoryRequest& m_request;
  std::vector<Run> m_runs;
  std::vector<std::string> m_ids;               // the runs' ids, oldest first
  std::map<std::string, std::size_t> m_column;  // run id -> its place
  // Each row's key with its cells, one per run in the order of m_runs; m_stepRow finds the row of
  // a key.
  std::vector<std::pair<std::pair<int64_t, std::string>, std::vector<std::optional<StepCell>>>> m_steps;
  std::map<std::pair<int64_t, std::string>, std::size_t> m_stepRow;
  std::vector<Series> m_series;
};

}  // namespace

void WriteHistoryPage(ResultsReader& reader, const HistoryRequest& request, const std::string& chartJs) {
  HistoryPage page(reader, request, ReadRuns(reader, request));
  page.ReadSteps();
  page.ReadSeries();
  // The charts' queries run inside this call, so a failing query can also end the writing.
  WriteWholeFile(request.html, [&](const ReportFile::Sink& out) { page.Write(out, chartJs); });
}

namespace {

// The plug-in's meta-data names the properties on the page. Without a plug-in at the usual place the page
// shows the property names; one named by --plugin must load.
bool LoadMetaData(const HostOptions& options) {
  kel::framework::BLLLoggerFactory::GetInstance()->SetConsoleEnabled(false);
  try {
    LoadAndRegisterPlugin(PluginPath(options.plugin));
    return true;
  } catch (const InputError&) {
    // Only a plug-in the user named is required; otherwise the error is dropped and the page goes
    // on with property names.
    if (!options.plugin.empty()) throw;
    return false;
  }
}

std::string DisplayName(const std::string& resultClass, const std::string& property) {
  // Held for the whole lookup, until the name to return has been made from the meta-data.
  const kel::framework::CTaskHold hold;
  const kel::framework::CMetaClass* mc = kel::framework::CMetaClassManager::Instance().GetClass(resultClass);
  const kel::framework::CMetaProperty* p = mc ? mc->FindProperty(property) : nullptr;
  // An unknown class, an unknown property and an empty display name all fall back to the property
  // name.
  return p && !p->GetDisplayName().empty() ? p->GetDisplayName() : property;
}

}  // namespace

int RunReport(const HostOptions& options, Console& console) {
  // The values follow the order of the fields in HistoryRequest. The null display name function
  // stays unless the meta-data loads.
  HistoryRequest request{options.resultsDb, options.html, options.last, options.sequence, nullptr};
  try {
    // The chart code, the meta-data and the database are all opened before the page is written, so
    // a failure in any of them comes before the output is touched.
    const std::string chartJs = html::LoadChartJs();
    if (LoadMetaData(options)) request.displayName = DisplayName;
    const std::unique_ptr<ResultsReader> reader = OpenResultsReader(options.resultsDb);
    WriteHistoryPage(*reader, request, chartJs);
  } catch (const InputError& e) {
    console.Err(e.what());
    return 2;
  } catch (const std::exception& e) {
    console.Err("edc-host: report " + options.resultsDb + ": " + e.what());
    return 1;
  }
  console.Out("report: " + options.html);
  return 0;
}

}  // namespace edc_host
