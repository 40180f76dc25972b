// --csv DIR: steps.csv, and one file per result class with a row per result object and time (the
// values at the end of each step, or what the result views collected). RFC 4180: CRLF line ends,
// fields with commas, quotes or line breaks quoted; a field a spreadsheet would run as a formula is
// prefixed with '.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <tuple>

#include "InputError.h"
#include "OutputText.h"
#include "Outputs.h"
#include "ReportFile.h"

namespace edc_host {

namespace {

std::string Line(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + CsvField(fields[i]);
  return line + "\r\n";
}

// A file name from a class name: letters, digits, '_', '-' and '.' stay, anything else becomes '_'.
std::string FileName(const std::string& resultClass) {
  std::string out;
  for (char c : resultClass)
    out += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.') ? c : '_';
  return (out.empty() || out == "steps" ? "result_" + out : out) + ".csv";
}

class CsvOutput : public RunListener {
 public:
  explicit CsvOutput(std::string dir) : m_dir(std::move(dir)) {}

  void ResultRows(int, int64_t timeMs, const std::vector<ResultRecord>& rows) override {
    m_history.Add(timeMs, rows);
  }

  void StepEnded(const StepEnd& e) override {
    const StepOutcome& o = e.outcome;
    m_steps += Line({std::to_string(o.index), o.command, o.name, OutcomeText(o),
                     o.expectPassed ? "passed" : "failed", o.AsExpected() ? "true" : "false",
                     o.passFailState < 0 ? "" : std::to_string(o.passFailState), o.status, o.errorText,
                     IsoTime(e.startedMs), IsoTime(e.endedMs), std::to_string(o.durationMs),
                     std::to_string(o.handle), o.teardown ? "true" : "false"});
  }

  void RunEnded(const RunEnd& e) override {
    WriteWholeFile(m_dir + "/steps.csv",
                   Line({"step", "command", "name", "outcome", "expected", "as_expected", "pass_fail_state",
                         "status", "error_text", "started", "ended", "duration_ms", "handle", "teardown"}) +
                       m_steps);
    WriteClasses(m_history.Series(e.series));
  }

 private:
  // A row per (view, owner, result, time), a column per property, in the order the series came.
  void WriteClasses(const std::vector<CollectedSeries>& series) {
    struct Table {
      std::vector<std::string> properties;
      std::map<std::tuple<std::string, std::string, std::string, int64_t>, std::map<std::string, std::string>>
          rows;
    };
    std::vector<std::string> order;
    std::map<std::string, Table> tables;
    for (const CollectedSeries& s : series) {
      if (!tables.count(s.resultClass)) order.push_back(s.resultClass);
      Table& t = tables[s.resultClass];
      if (std::find(t.properties.begin(), t.properties.end(), s.property) == t.properties.end())
        t.properties.push_back(s.property);
      for (const SeriesPoint& p : s.points)
        t.rows[{s.view, s.object, s.result, p.timeMs}][s.property] = p.text;
    }
    for (const std::string& cls : order) {
      const Table& t = tables[cls];
      std::vector<std::string> header = {"time", "view", "owner", "name"};
      header.insert(header.end(), t.properties.begin(), t.properties.end());
      std::vector<std::pair<int64_t, std::string>> lines;
      for (const auto& [key, values] : t.rows) {
        std::vector<std::string> fields = {IsoTime(std::get<3>(key)), std::get<0>(key), std::get<1>(key),
                                           std::get<2>(key)};
        for (const std::string& p : t.properties) {
          auto v = values.find(p);
          fields.push_back(v == values.end() ? std::string() : v->second);
        }
        lines.emplace_back(std::get<3>(key), Line(fields));
      }
      std::stable_sort(lines.begin(), lines.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      std::string text = Line(header);
      for (const auto& l : lines) text += l.second;
      WriteWholeFile(m_dir + "/" + FileName(cls), text);
    }
  }

  std::string m_dir;
  std::string m_steps;
  ResultHistory m_history;
};

}  // namespace

std::unique_ptr<RunListener> MakeCsvOutput(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir, ec))
    throw InputError(dir, 0, 0, "cannot make the CSV folder" + (ec ? ": " + ec.message() : std::string()));
  return std::make_unique<CsvOutput>(dir);
}

}  // namespace edc_host
