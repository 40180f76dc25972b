// --html FILE: one page that opens offline: the steps with their outcome, the result tables as the run
// left them, and a line chart per result class and property of every series (Chart.js inlined; the page's
// policy forbids any outside request). Every text from the run is escaped.
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "InputError.h"
#include "OutputText.h"
#include "Outputs.h"
#include "ReportFile.h"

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

class HtmlOutput : public RunListener {
 public:
  HtmlOutput(std::string path, std::string chartJs)
      : m_path(std::move(path)), m_chartJs(std::move(chartJs)) {}

  void RunStarted(const RunStart& s) override { m_start = s; }

  void ResultRows(int, int64_t timeMs, const std::vector<ResultRecord>& rows) override {
    m_history.Add(timeMs, rows);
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
    m_steps += row + Cell(std::to_string(o.index) + (o.teardown ? " (teardown)" : "")) + Cell(o.command) +
               Cell(o.name) + Cell(outcome, OutcomeText(o)) + Cell(o.expectPassed ? "passed" : "failed") +
               Cell(o.status) + Cell(o.errorText) + Cell(std::to_string(o.durationMs)) + "</tr>\n";
  }

  void RunEnded(const RunEnd& e) override {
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
            HeaderRow({"Step", "Command", "Name", "Outcome", "Expected", "Status", "Error", "ms"}) + m_steps +
            "</table>\n";
    page += ResultTables();
    page += Charts(m_history.Series(e.series));
    page += "</body>\n</html>\n";
    WriteWholeFile(m_path, page);
  }

 private:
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

  // A chart per result class and property, a line per series with a number among its points.
  std::string Charts(const std::vector<CollectedSeries>& series) const {
    std::vector<std::pair<std::string, std::string>> order;
    std::map<std::pair<std::string, std::string>, nlohmann::json> charts;
    for (const CollectedSeries& s : series) {
      nlohmann::json points = nlohmann::json::array();
      for (const SeriesPoint& p : s.points)
        if (p.number) points.push_back({static_cast<double>(p.timeMs - m_start.timeMs) / 1000.0, *p.number});
      if (points.empty()) continue;
      const auto key = std::make_pair(s.resultClass, s.property);
      if (!charts.count(key)) {
        order.push_back(key);
        charts[key] = {{"title", s.resultClass + ": " + s.property}, {"series", nlohmann::json::array()}};
      }
      charts[key]["series"].push_back({{"name", s.name}, {"view", s.view}, {"points", points}});
    }
    std::string out = "<h2>Charts</h2>\n";
    if (order.empty()) return out + "<p>No series with numbers.</p>\n";
    nlohmann::json data = nlohmann::json::array();
    for (std::size_t i = 0; i < order.size(); ++i) {
      const nlohmann::json& c = charts[order[i]];
      out += "<figure><figcaption>" + EscapeMarkup(c["title"].get<std::string>()) +
             "</figcaption><canvas id=\"chart-" + std::to_string(i) +
             "\" width=\"720\" height=\"320\"></canvas></figure>\n";
      data.push_back(c);
    }
    out += "<script type=\"application/json\" id=\"edc-charts\">" + ScriptJson(data) + "</script>\n";
    out += "<script>" + m_chartJs + "</script>\n<script>" + kDraw + "</script>\n";
    return out;
  }

  std::string m_path;
  std::string m_chartJs;
  RunStart m_start;
  std::string m_steps;
  ResultHistory m_history;
  std::vector<ResultRecord> m_last;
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
