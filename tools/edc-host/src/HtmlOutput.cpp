// --html FILE: one page that opens offline: a summary of the run (counts, duration, the steps not as
// expected), the steps with a filter and a fold each (log lines, requests and replies, files), the result
// tables as the run left them, and charts of the series that change (the views' first), the others behind
// a chooser. The page code is HtmlPage's, which the history page shares.
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "HtmlPage.h"
#include "OutputText.h"
#include "Outputs.h"
#include "ReportFile.h"
#include "ResultValues.h"

namespace edc_host {

namespace {

using html::Cell;

// The host's RPC traffic lines ("sent request #4 to ...", "received reply #4 from ..."), logged at debug.
bool IsTraffic(const CollectedLine& line) {
  return line.logger == "host.rpc" &&
         (line.text.rfind("sent ", 0) == 0 || line.text.rfind("received ", 0) == 0);
}

// "840 ms", "12.3 s"
std::string Duration(int64_t ms) {
  if (ms < 1000) return std::to_string(ms) + " ms";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
  return text;
}

// The class a step's row and fold carry: the filter hides "expected".
const char* StepClass(const StepOutcome& o) {
  return o.skipped ? "skipped" : o.AsExpected() ? "expected" : "unexpected";
}

std::string StepTitle(const StepOutcome& o) {
  return std::to_string(o.index) + (o.teardown ? " (teardown)" : "") + " " +
         (o.name.empty() ? o.command : o.name);
}

// Points held at once while the page's charts are written: a run's many points are read back from disk in
// passes of at most this many.
constexpr uint64_t kPointsPerPass = 256 * 1024;

class HtmlOutput : public RunListener {
 public:
  // The steps' rows, their folds and the numbers of the series wait on disk for the end of the run.
  HtmlOutput(std::string path, std::string chartJs)
      : m_path(std::move(path)),
        m_chartJs(std::move(chartJs)),
        m_steps(m_path),
        m_details(m_path),
        m_points(m_path) {}

  void RunStarted(const RunStart& s) override { m_start = s; }

  // Every value at a step's end extends the series of its object and property (what the charts draw of a
  // class no view collected); only the numbers are kept.
  void ResultRows(int, int64_t timeMs, const std::vector<ResultRecord>& rows) override {
    for (const ResultRecord& r : rows) {
      for (const ResultValue& v : r.values) {
        m_displayNames.emplace(std::make_pair(r.resultClass, v.property), v.displayName);
        const auto key = std::make_tuple(r.resultClass, r.owner, r.name, v.property);
        auto it = m_seriesIndex.find(key);
        if (it == m_seriesIndex.end()) {
          it = m_seriesIndex.emplace(key, static_cast<uint32_t>(m_series.size())).first;
          m_series.push_back(
              {r.resultClass, v.property, r.owner.empty() ? r.name : r.owner, r.name, v.displayName});
        }
        const std::optional<double> number = AsNumber(v.text);
        if (!number) continue;
        m_points.WriteValue(it->second);
        m_points.WriteValue(timeMs);
        m_points.WriteValue(*number);
        m_series[it->second].Add(*number);
      }
    }
    m_last = rows;
  }

  void StepEnded(const StepEnd& e) override {
    const StepOutcome& o = e.outcome;
    const char* row = o.skipped        ? "<tr class=\"skipped\">"
                      : o.interrupted  ? "<tr class=\"unexpected interrupted\">"
                      : o.AsExpected() ? "<tr class=\"expected\">"
                                       : "<tr class=\"unexpected\">";
    // The step a signal cut reads "failed (interrupted)".
    const std::string outcome = std::string(OutcomeText(o)) + (o.interrupted ? " (interrupted)" : "");
    m_steps.Write(row + Cell(std::to_string(o.index) + (o.teardown ? " (teardown)" : "")) + Cell(o.command) +
                  Cell(o.name) + Cell(outcome, OutcomeText(o)) + Cell(o.expectPassed ? "passed" : "failed") +
                  Cell(o.status) + Cell(o.errorText) + Cell(std::to_string(o.durationMs)) + "</tr>\n");
    if (!o.AsExpected() && !o.skipped) m_unexpected.push_back({o.index, StepTitle(o), o.errorText});

    std::string fold = "<details class=\"step " + std::string(StepClass(o)) + "\" id=\"step-" +
                       std::to_string(o.index) + "\"><summary>" + EscapeMarkup(StepTitle(o)) + ": " +
                       EscapeMarkup(outcome) + ", " + std::to_string(o.durationMs) + " ms</summary>\n";
    fold += "<p>" + EscapeMarkup(o.command) +
            (o.status.empty() ? "" : "; status: " + EscapeMarkup(o.status)) +
            (o.errorText.empty() ? "" : "; error: " + EscapeMarkup(o.errorText)) + "</p>\n";
    std::string log, traffic;
    for (const CollectedLine& line : e.log) {
      std::string& to = IsTraffic(line) ? traffic : log;
      to += EscapeMarkup(std::string(kel::framework::ToString(line.level)) + " " + line.logger + ": " +
                         line.text) +
            "\n";
    }
    fold += "<h4>Log</h4>\n" + (log.empty() ? "<p>No log lines.</p>\n" : "<pre>" + log + "</pre>\n");
    fold +=
        "<h4>Requests and replies</h4>\n" +
        (traffic.empty() ? std::string("<p>None logged (the traffic is logged at --log-level debug).</p>\n")
                         : "<pre>" + traffic + "</pre>\n");
    fold += "<h4>Files</h4>\n";
    if (o.files.empty()) fold += "<p>No file of the data folder changed.</p>\n";
    for (std::size_t i = 0; i < o.files.size(); ++i)
      fold += std::string(i ? "" : "<ul>\n") + "<li>" +
              EscapeMarkup(o.files[i].change + " " + o.files[i].path) + "</li>\n" +
              (i + 1 == o.files.size() ? "</ul>\n" : "");
    m_details.Write(fold + "</details>\n");
  }

  void RunEnded(const RunEnd& e) override {
    WriteWholeFile(m_path, [&](const ReportFile::Sink& out) {
      std::string page =
          html::Head("edc-host run: " + m_start.sequence) + "<h1>edc-host run</h1>\n" + Summary(e);
      page += "<table>\n" + html::Info("Project", m_start.project) +
              html::Info("Sequence", m_start.sequence) + html::Info("Data folder", m_start.dataDir) +
              html::Info("Device Vantor", m_start.vantor) + html::Info("Started", IsoTime(m_start.timeMs)) +
              html::Info("Ended", IsoTime(e.timeMs)) +
              html::Info("Exit status", std::to_string(e.exitStatus)) +
              html::Info("Outcome", RunOutcomeText(e)) + "</table>\n";
      if (!e.signal.empty())
        page += "<p class=\"interrupted\" id=\"interrupted\">The run was interrupted by " +
                EscapeMarkup(e.signal) + ".</p>\n";
      page += "<h2>Steps</h2>\n" + html::StepFilter() + "<table id=\"steps\">\n" +
              html::HeaderRow(
                  {"Step", "Command", "Name", "Outcome", "Expected", "Status", "Error", "Duration (ms)"});
      out(page);
      m_steps.ReadAll([&](const char* data, std::size_t size) { out(std::string(data, size)); });
      out("</table>\n<h2 id=\"folds\">Step by step</h2>\n");
      m_details.ReadAll([&](const char* data, std::size_t size) { out(std::string(data, size)); });
      out(ResultTables());
      Charts(e.series, out);
      out(html::Tail(m_chartJs));
    });
  }

 private:
  struct HistorySeries {
    std::string resultClass;
    std::string property;
    std::string owner;  // owner, else the result's name
    std::string name;   // the result's name
    std::string displayName;
    uint64_t numbers = 0;
    double first = 0;
    bool changes = false;
    bool nonZero = false;
    void Add(double v) {
      if (numbers++ == 0) first = v;
      changes = changes || v != first;
      nonZero = nonZero || v != 0;
    }
  };
  using Points = std::vector<std::pair<int64_t, double>>;
  struct Unexpected {
    int index;
    std::string title;
    std::string error;
  };

  // Counts in colour, the duration, and the steps not as expected linked to their folds.
  std::string Summary(const RunEnd& e) const {
    std::size_t passed = 0, failed = 0, skipped = 0, expected = 0;
    for (const StepOutcome& o : e.steps) {
      skipped += o.skipped ? 1 : 0;
      passed += !o.skipped && o.passed && !o.interrupted ? 1 : 0;
      failed += !o.skipped && (!o.passed || o.interrupted) ? 1 : 0;
      expected += o.AsExpected() ? 1 : 0;
    }
    const std::size_t unexpected = e.steps.size() - expected - skipped;
    const auto count = [](std::size_t n, const char* what, const char* cls) {
      return html::Badge(std::to_string(n) + " " + what, n ? cls : "neutral");
    };
    std::string s = "<p id=\"summary\">" +
                    html::Badge(RunOutcomeText(e), e.exitStatus == 0 ? "good" : "bad") +
                    count(passed, "passed", "good") + count(failed, "failed", "bad") +
                    count(skipped, "skipped", "neutral") + count(expected, "as expected", "good") +
                    count(unexpected, "not as expected", "bad") +
                    html::Badge("took " + Duration(e.timeMs - m_start.timeMs), "neutral") + "</p>\n";
    if (m_unexpected.empty()) return s;
    s += "<p>Not as expected:</p>\n<ul id=\"unexpected\">\n";
    for (const Unexpected& u : m_unexpected)
      s += "<li><a href=\"#step-" + std::to_string(u.index) + "\">" + EscapeMarkup(u.title) + "</a>" +
           (u.error.empty() ? "" : ": " + EscapeMarkup(u.error)) + "</li>\n";
    return s + "</ul>\n";
  }

  std::string DisplayName(const std::string& resultClass, const std::string& property) const {
    const auto it = m_displayNames.find({resultClass, property});
    return it == m_displayNames.end() ? property : it->second;
  }
  // A view's series is named object + "." + the display name unless the handler named it.
  std::string DisplayName(const CollectedSeries& s) const {
    if (m_displayNames.count({s.resultClass, s.property})) return DisplayName(s.resultClass, s.property);
    const std::string prefix = s.object + ".";
    return s.name.rfind(prefix, 0) == 0 ? s.name.substr(prefix.size()) : s.property;
  }

  // The result objects as the last step left them, a table per class; a column no object holds a value in
  // is named below the table rather than drawn, so the table fits the window.
  std::string ResultTables() const {
    std::vector<std::string> order;
    std::map<std::string, std::vector<const ResultRecord*>> byClass;
    for (const ResultRecord& r : m_last) {
      if (!byClass.count(r.resultClass)) order.push_back(r.resultClass);
      byClass[r.resultClass].push_back(&r);
    }
    std::string out = "<h2 id=\"results\">Results</h2>\n";
    if (order.empty()) out += "<p>No result objects.</p>\n";
    for (const std::string& cls : order) {
      const auto& rows = byClass[cls];
      const std::vector<ResultValue>& columns = rows.front()->values;
      std::vector<bool> shown(columns.size(), false);
      for (const ResultRecord* r : rows)
        for (std::size_t i = 0; i < r->values.size() && i < shown.size(); ++i)
          shown[i] = shown[i] || !r->values[i].text.empty();
      std::vector<std::string> header = {"Owner", "Name"};
      std::string empty;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string label = html::QuantityOf(columns[i].displayName).Label();
        if (shown[i])
          header.push_back(label);
        else
          empty += (empty.empty() ? "" : ", ") + label;
      }
      out += "<h3>" + EscapeMarkup(cls) + "</h3>\n<table class=\"results\">\n" + html::HeaderRow(header);
      for (const ResultRecord* r : rows) {
        out += "<tr>" + Cell(r->owner) + Cell(r->name);
        for (std::size_t i = 0; i < r->values.size(); ++i)
          if (i >= shown.size() || shown[i]) out += Cell(r->values[i].text);
        out += "</tr>\n";
      }
      out += "</table>\n";
      if (!empty.empty()) out += "<p class=\"empty\">Empty: " + EscapeMarkup(empty) + ".</p>\n";
    }
    return out;
  }

  // A series on a chart: a view's or one of the steps' ends.
  struct Line {
    std::string legend;
    const CollectedSeries* view = nullptr;
    uint32_t history = 0;
  };
  struct Chart {
    html::ChartAxes axes;
    std::vector<Line> lines;
  };

  // Charts per result class and property of the series whose numbers change (the views' first, then the
  // steps' ends of the classes no view collected); every other series with a number other than 0 is a choice.
  // Timestamp is no quantity and is never charted.
  void Charts(const std::vector<CollectedSeries>& collected, const ReportFile::Sink& out) {
    std::vector<Chart> charts, choices;
    std::map<std::pair<std::string, std::string>, std::size_t> index;
    const auto axes = [&](const std::string& resultClass, const std::string& displayName) {
      const html::Quantity q = html::QuantityOf(displayName);
      return html::ChartAxes{
          resultClass + ": " + q.name, "time (s)", q.Label(), {}, std::nullopt, std::nullopt};
    };
    const auto add = [&](const std::string& resultClass, const std::string& property,
                         const std::string& displayName, bool changes, Line line) {
      if (!changes) {
        choices.push_back({axes(resultClass, displayName), {line}});
        choices.back().axes.title = line.legend + " (" + resultClass + ")";
        return;
      }
      auto it = index.find({resultClass, property});
      if (it == index.end()) {
        it = index.emplace(std::make_pair(resultClass, property), charts.size()).first;
        charts.push_back({axes(resultClass, displayName), {}});
      }
      charts[it->second].lines.push_back(std::move(line));
    };
    std::set<std::string> viewed;
    for (const CollectedSeries& s : collected) {
      viewed.insert(s.resultClass);
      if (s.property == "Timestamp") continue;
      std::optional<double> first;
      bool changes = false, nonZero = false;
      for (const SeriesPoint& p : s.points) {
        if (!p.number) continue;
        if (!first) first = p.number;
        changes = changes || *p.number != *first;
        nonZero = nonZero || *p.number != 0;
      }
      if (!nonZero) continue;
      const std::string owner = s.object.empty() ? s.result : s.object;
      const std::string display = DisplayName(s);
      add(s.resultClass, s.property, display, changes, {owner + " " + html::QuantityOf(display).name, &s, 0});
    }
    for (uint32_t i = 0; i < m_series.size(); ++i) {
      const HistorySeries& h = m_series[i];
      if (!h.nonZero || h.property == "Timestamp" || viewed.count(h.resultClass)) continue;
      add(h.resultClass, h.property, h.displayName, h.changes,
          {h.owner + " " + html::QuantityOf(h.displayName).name, nullptr, i});
    }
    // Two results under one owner (a port's CPUs) keep their legends apart by their names.
    for (Chart& c : charts) {
      std::map<std::string, int> seen;
      for (const Line& l : c.lines) ++seen[l.legend];
      for (Line& l : c.lines)
        if (seen[l.legend] > 1) l.legend += " (" + (l.view ? l.view->result : m_series[l.history].name) + ")";
    }

    out("<h2 id=\"charts\">Charts</h2>\n");
    if (charts.empty() && choices.empty()) return out("<p>No series with numbers to draw.</p>\n");
    if (charts.empty()) out("<p>No series changed during the run.</p>\n");
    std::vector<std::string> titles, choiceTitles;
    for (const Chart& c : charts) titles.push_back(c.axes.title);
    for (const Chart& c : choices) choiceTitles.push_back(c.axes.title);
    out(html::ChartWriter::Figures(titles, choiceTitles, "Another series:"));

    std::vector<uint32_t> order;
    for (const auto* list : {&charts, &choices})
      for (const Chart& c : *list)
        for (const Line& l : c.lines)
          if (!l.view) order.push_back(l.history);
    HistoryPoints history(*this, order);
    html::ChartWriter data(out);
    data.BeginData();
    for (const auto* list : {&charts, &choices}) {
      if (list == &choices) data.BeginChoices();
      for (const Chart& c : *list) {
        data.BeginChart(c.axes);
        for (const Line& l : c.lines) {
          data.BeginSeries(l.legend);
          if (l.view) {
            for (const SeriesPoint& p : l.view->points)
              if (p.number) data.Point(static_cast<double>(p.timeMs - m_start.timeMs) / 1000.0, *p.number);
          } else {
            for (const auto& [timeMs, number] : history.Next())
              data.Point(static_cast<double>(timeMs - m_start.timeMs) / 1000.0, number);
          }
          data.EndSeries();
        }
        data.EndChart();
      }
    }
    data.EndData();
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
  Spool m_steps;    // the rows of the steps' table
  Spool m_details;  // the steps' folds
  std::vector<Unexpected> m_unexpected;
  std::vector<ResultRecord> m_last;
  std::vector<HistorySeries> m_series;
  std::map<std::tuple<std::string, std::string, std::string, std::string>, uint32_t> m_seriesIndex;
  std::map<std::pair<std::string, std::string>, std::string> m_displayNames;  // (class, property)
  Spool m_points;  // (series, time, number) of every number at a step's end
};

}  // namespace

std::unique_ptr<RunListener> MakeHtmlOutput(const std::string& path) {
  return std::make_unique<HtmlOutput>(path, html::LoadChartJs());
}

}  // namespace edc_host
