// --html FILE: one page that opens offline: the steps with their outcome, the result tables as the run
// left them, and a line chart per result class and property of every series (Chart.js inlined; the page's
// policy forbids any outside request). Every text from the run is escaped.
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

#include "InputError.h"
#include "OutputText.h"
#include "Outputs.h"
#include "ReportFile.h"
#include "ResultValues.h"

#ifndef EDC_CHARTJS_FILE
#define EDC_CHARTJS_FILE "/usr/share/javascript/chart.js/chart.min.js"
#endif

namespace edc_host {

namespace {

const char kStyle[] = R"css(
body { font-family: sans-serif; margin: 1.5em; color: #222; }
table { border-collapse: collapse; margin: 0.5em 0 1.5em; }
th, td { border: 1px solid #ccc; padding: 0.25em 0.6em; text-align: left; vertical-align: top; }
th { background: #f3f3f3; }
tr.unexpected td { background: #fde2e2; }
tr.skipped td { background: #f0f0f0; color: #666; }
tr.interrupted td { background: #fff0c2; }
p.interrupted { background: #fff0c2; padding: 0.4em 0.6em; display: inline-block; }
td.passed { color: #1a7f37; } td.failed { color: #b42318; }
figure { display: inline-block; margin: 0 1.5em 1.5em 0; }
figcaption { font-weight: bold; margin-bottom: 0.3em; }
)css";

// Draws every chart described in the page's data: x in seconds since the run started.
const char kDraw[] = R"js(
(function () {
  var colors = ['#1f77b4', '#d62728', '#2ca02c', '#ff7f0e', '#9467bd', '#8c564b', '#e377c2', '#17becf'];
  var charts = JSON.parse(document.getElementById('edc-charts').textContent);
  charts.forEach(function (c, i) {
    new Chart(document.getElementById('chart-' + i), {
      type: 'line',
      data: { datasets: c.series.map(function (s, k) {
        var color = colors[k % colors.length];
        return { label: s.name, borderColor: color, backgroundColor: color,
                 data: s.points.map(function (p) { return { x: p[0], y: p[1] }; }) };
      }) },
      options: {
        animation: false, responsive: false,
        scales: { x: { type: 'linear', title: { display: true, text: 'seconds since the run started' } } }
      }
    });
  });
})();
)js";

// JSON inside a script element: no '<', '>' or '&' that could end the element or open a comment.
std::string ScriptJson(const nlohmann::json& j) {
  std::string out;
  for (char c : j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) {
    if (c == '<')
      out += "\\u003c";
    else if (c == '>')
      out += "\\u003e";
    else if (c == '&')
      out += "\\u0026";
    else
      out += c;
  }
  return out;
}

std::string Cell(const std::string& text, const std::string& cls = std::string()) {
  return (cls.empty() ? "<td>" : "<td class=\"" + cls + "\">") + EscapeMarkup(text) + "</td>";
}

std::string HeaderRow(const std::vector<std::string>& names) {
  std::string row = "<tr>";
  for (const std::string& n : names) row += "<th>" + EscapeMarkup(n) + "</th>";
  return row + "</tr>\n";
}

// A string as the chart data's JSON holds it (see ScriptJson).
std::string JsonText(const std::string& text) { return ScriptJson(nlohmann::json(text)); }

// A point of a series on the charts: x in seconds since the run started.
std::string JsonPoint(int64_t timeMs, int64_t startMs, double value) {
  return nlohmann::json::array({static_cast<double>(timeMs - startMs) / 1000.0, value})
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Points held at once while the page's charts are written: a run's many points are read back from disk in
// passes of at most this many.
constexpr uint64_t kPointsPerPass = 256 * 1024;

class HtmlOutput : public RunListener {
 public:
  // The steps' rows and the numbers of the series wait on disk for the end of the run.
  HtmlOutput(std::string path, std::string chartJs)
      : m_path(std::move(path)), m_chartJs(std::move(chartJs)), m_steps(m_path), m_points(m_path) {}

  void RunStarted(const RunStart& s) override { m_start = s; }

  // Every value at a step's end extends the series of its object and property (what the charts draw of a
  // class no view collected); only the numbers are kept.
  void ResultRows(int, int64_t timeMs, const std::vector<ResultRecord>& rows) override {
    for (const ResultRecord& r : rows) {
      for (const ResultValue& v : r.values) {
        const auto key = std::make_tuple(r.resultClass, r.owner, r.name, v.property);
        auto it = m_seriesIndex.find(key);
        if (it == m_seriesIndex.end()) {
          it = m_seriesIndex.emplace(key, static_cast<uint32_t>(m_series.size())).first;
          m_series.push_back(
              {r.resultClass, v.property, (r.owner.empty() ? r.name : r.owner) + "." + v.displayName});
        }
        const std::optional<double> number = AsNumber(v.text);
        if (!number) continue;
        m_points.WriteValue(it->second);
        m_points.WriteValue(timeMs);
        m_points.WriteValue(*number);
        ++m_series[it->second].numbers;
      }
    }
    m_last = rows;
  }

  void StepEnded(const StepEnd& e) override {
    const StepOutcome& o = e.outcome;
    const char* row = o.skipped        ? "<tr class=\"skipped\">"
                      : o.interrupted  ? "<tr class=\"unexpected interrupted\">"
                      : o.AsExpected() ? "<tr>"
                                       : "<tr class=\"unexpected\">";
    // The step a signal cut reads "failed (interrupted)".
    const std::string outcome = std::string(OutcomeText(o)) + (o.interrupted ? " (interrupted)" : "");
    m_steps.Write(row + Cell(std::to_string(o.index) + (o.teardown ? " (teardown)" : "")) + Cell(o.command) +
                  Cell(o.name) + Cell(outcome, OutcomeText(o)) + Cell(o.expectPassed ? "passed" : "failed") +
                  Cell(o.status) + Cell(o.errorText) + Cell(std::to_string(o.durationMs)) + "</tr>\n");
  }

  void RunEnded(const RunEnd& e) override {
    WriteWholeFile(m_path, [&](const ReportFile::Sink& out) {
      std::string page =
          "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
          "script-src 'unsafe-inline'; style-src 'unsafe-inline'\">\n<title>edc-host run: " +
          EscapeMarkup(m_start.sequence) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
      page += "<h1>edc-host run</h1>\n<table>\n" + Info("Project", m_start.project) +
              Info("Sequence", m_start.sequence) + Info("Data folder", m_start.dataDir) +
              Info("Device Vantor", m_start.vantor) + Info("Started", IsoTime(m_start.timeMs)) +
              Info("Ended", IsoTime(e.timeMs)) + Info("Exit status", std::to_string(e.exitStatus)) +
              Info("Outcome", RunOutcomeText(e)) + "</table>\n";
      if (!e.signal.empty())
        page += "<p class=\"interrupted\" id=\"interrupted\">The run was interrupted by " +
                EscapeMarkup(e.signal) + ".</p>\n";
      page += "<h2>Steps</h2>\n<table id=\"steps\">\n" +
              HeaderRow({"Step", "Command", "Name", "Outcome", "Expected", "Status", "Error", "ms"});
      out(page);
      m_steps.ReadAll([&](const char* data, std::size_t size) { out(std::string(data, size)); });
      out("</table>\n" + ResultTables());
      Charts(e.series, out);
      out("</body>\n</html>\n");
    });
  }

 private:
  struct HistorySeries {
    std::string resultClass;
    std::string property;
    std::string name;  // owner (or result) + "." + the property's display name
    uint64_t numbers = 0;
  };
  using Points = std::vector<std::pair<int64_t, double>>;

  static std::string Info(const std::string& what, const std::string& value) {
    return "<tr><th>" + EscapeMarkup(what) + "</th>" + Cell(value) + "</tr>\n";
  }

  // The result objects as the last step left them, a table per class.
  std::string ResultTables() const {
    std::vector<std::string> order;
    std::map<std::string, std::vector<const ResultRecord*>> byClass;
    for (const ResultRecord& r : m_last) {
      if (!byClass.count(r.resultClass)) order.push_back(r.resultClass);
      byClass[r.resultClass].push_back(&r);
    }
    std::string out = "<h2>Results</h2>\n";
    if (order.empty()) out += "<p>No result objects.</p>\n";
    for (const std::string& cls : order) {
      const auto& rows = byClass[cls];
      std::vector<std::string> header = {"Owner", "Name"};
      for (const ResultValue& v : rows.front()->values) header.push_back(v.property);
      out += "<h3>" + EscapeMarkup(cls) + "</h3>\n<table class=\"results\">\n" + HeaderRow(header);
      for (const ResultRecord* r : rows) {
        out += "<tr>" + Cell(r->owner) + Cell(r->name);
        for (const ResultValue& v : r->values) out += Cell(v.text);
        out += "</tr>\n";
      }
      out += "</table>\n";
    }
    return out;
  }

  // A chart per result class and property, a line per series with a number among its points: the views'
  // series first, then, for the classes no view collected, those of the steps' ends.
  void Charts(const std::vector<CollectedSeries>& collected, const ReportFile::Sink& out) {
    struct Chart {
      std::string title;
      std::vector<const CollectedSeries*> views;
      std::vector<uint32_t> history;
    };
    std::vector<Chart> charts;
    std::map<std::pair<std::string, std::string>, std::size_t> index;
    const auto chart = [&](const std::string& resultClass, const std::string& property) -> Chart& {
      auto it = index.find({resultClass, property});
      if (it == index.end()) {
        it = index.emplace(std::make_pair(resultClass, property), charts.size()).first;
        charts.push_back({resultClass + ": " + property, {}, {}});
      }
      return charts[it->second];
    };
    std::set<std::string> viewed;
    for (const CollectedSeries& s : collected) {
      viewed.insert(s.resultClass);
      for (const SeriesPoint& p : s.points)
        if (p.number) {
          chart(s.resultClass, s.property).views.push_back(&s);
          break;
        }
    }
    for (uint32_t i = 0; i < m_series.size(); ++i)
      if (m_series[i].numbers && !viewed.count(m_series[i].resultClass))
        chart(m_series[i].resultClass, m_series[i].property).history.push_back(i);

    out("<h2>Charts</h2>\n");
    if (charts.empty()) return out("<p>No series with numbers.</p>\n");
    std::string figures;
    for (std::size_t i = 0; i < charts.size(); ++i)
      figures += "<figure><figcaption>" + EscapeMarkup(charts[i].title) + "</figcaption><canvas id=\"chart-" +
                 std::to_string(i) + "\" width=\"720\" height=\"320\"></canvas></figure>\n";
    out(figures + "<script type=\"application/json\" id=\"edc-charts\">[");
    std::vector<uint32_t> order;
    for (const Chart& c : charts) order.insert(order.end(), c.history.begin(), c.history.end());
    HistoryPoints history(*this, order);
    for (std::size_t i = 0; i < charts.size(); ++i) {
      std::string text = std::string(i ? "," : "") + "{\"series\":[";
      bool first = true;
      const auto series = [&](const std::string& name, const std::string& view, const auto& points) {
        text += std::string(first ? "" : ",") + "{\"name\":" + JsonText(name) + ",\"points\":[";
        first = false;
        bool firstPoint = true;
        for (const auto& [timeMs, number] : points) {
          text += (firstPoint ? "" : ",") + JsonPoint(timeMs, m_start.timeMs, number);
          firstPoint = false;
          if (text.size() >= 64 * 1024) {
            out(text);
            text.clear();
          }
        }
        text += "],\"view\":" + JsonText(view) + "}";
      };
      for (const CollectedSeries* s : charts[i].views) {
        Points points;
        for (const SeriesPoint& p : s->points)
          if (p.number) points.emplace_back(p.timeMs, *p.number);
        series(s->name, s->view, points);
      }
      for (uint32_t h : charts[i].history) series(m_series[h].name, std::string(), history.Next());
      out(text + "],\"title\":" + JsonText(charts[i].title) + "}");
    }
    out("]</script>\n<script>" + m_chartJs + "</script>\n<script>" + kDraw + "</script>\n");
  }

  // The points of history series in the order asked for, read back from the spool a pass at a time: each
  // pass holds the next series of the order as far as kPointsPerPass points go (one series at least).
  class HistoryPoints {
   public:
    HistoryPoints(HtmlOutput& page, const std::vector<uint32_t>& order)
        : m_page(page), m_order(order), m_rank(page.m_series.size(), kNone) {
      for (std::size_t i = 0; i < order.size(); ++i) m_rank[order[i]] = i;
    }
    const Points& Next() {
      if (m_next >= m_passEnd) Load();
      return m_pass[m_next++ - m_passBegin];
    }

   private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    void Load() {
      m_passBegin = m_next;
      m_passEnd = m_next;
      uint64_t points = 0;
      while (m_passEnd < m_order.size() &&
             (m_passEnd == m_passBegin ||
              points + m_page.m_series[m_order[m_passEnd]].numbers <= kPointsPerPass))
        points += m_page.m_series[m_order[m_passEnd++]].numbers;
      m_pass.assign(m_passEnd - m_passBegin, Points());
      for (std::size_t i = m_passBegin; i < m_passEnd; ++i)
        m_pass[i - m_passBegin].reserve(m_page.m_series[m_order[i]].numbers);
      Spool::Reader reader(m_page.m_points);
      uint32_t series = 0;
      int64_t timeMs = 0;
      double number = 0;
      while (reader.Read(&series, sizeof series) && reader.Read(&timeMs, sizeof timeMs) &&
             reader.Read(&number, sizeof number)) {
        const std::size_t rank = m_rank[series];
        if (rank != kNone && rank >= m_passBegin && rank < m_passEnd)
          m_pass[rank - m_passBegin].emplace_back(timeMs, number);
      }
    }
    HtmlOutput& m_page;
    const std::vector<uint32_t>& m_order;
    std::vector<std::size_t> m_rank;  // series -> place in the order
    std::size_t m_next = 0;
    std::size_t m_passBegin = 0;
    std::size_t m_passEnd = 0;
    std::vector<Points> m_pass;
  };

  std::string m_path;
  std::string m_chartJs;
  RunStart m_start;
  Spool m_steps;  // the rows of the steps' table
  std::vector<ResultRecord> m_last;
  std::vector<HistorySeries> m_series;
  std::map<std::tuple<std::string, std::string, std::string, std::string>, uint32_t> m_seriesIndex;
  Spool m_points;  // (series, time, number) of every number at a step's end
};

std::string ChartJsPath() {
  if (const char* env = std::getenv("EDC_CHARTJS"); env && *env) return env;
  return EDC_CHARTJS_FILE;
}

}  // namespace

std::unique_ptr<RunListener> MakeHtmlOutput(const std::string& path) {
  const std::string chartJs = ChartJsPath();
  std::ifstream in(chartJs, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in || text.str().empty())
    throw InputError(chartJs, 0, 0, "Chart.js is missing (install libjs-chart.js or set EDC_CHARTJS)");
  std::string js = text.str();
  // Inlined, the library must not end its own script element.
  for (std::size_t at = js.find("</script"); at != std::string::npos; at = js.find("</script", at + 2))
    js.replace(at, 2, "<\\/");
  return std::make_unique<HtmlOutput>(path, std::move(js));
}

}  // namespace edc_host
