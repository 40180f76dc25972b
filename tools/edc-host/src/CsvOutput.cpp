// --csv DIR: steps.csv, and one file per result class with a row per result object and time (the
// values at the end of each step, or what the result views collected). RFC 4180: CRLF line ends,
// fields with commas, quotes or line breaks quoted; a field a spreadsheet would run as a formula is
// prefixed with '.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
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
  // The name "steps" gets a prefix because steps.csv is already taken by the step table, and an
  // empty name gets one to have a usable stem.
  return (out.empty() || out == "steps" ? "result_" + out : out) + ".csv";
}

// The header of a class's file: the fixed columns, then one per property.
std::string Header(const std::vector<std::string>& properties) {
  std::vector<std::string> header = {"time", "view", "owner", "name"};
  header.insert(header.end(), properties.begin(), properties.end());
  return Line(header);
}

// A row of a class's file: the time, the view, the owner and the result, then a value per property (empty
// where the row has none).
std::string Row(int64_t timeMs, const std::string& view, const std::string& owner, const std::string& name,
                const std::vector<const std::string*>& values) {
  std::vector<std::string> fields = {IsoTime(timeMs), view, owner, name};
  for (const std::string* v : values) fields.push_back(v ? *v : std::string());
  return Line(fields);
}

class CsvOutput : public RunListener {
 public:
  // steps.csv is written as the steps end; the values at the steps' ends wait on disk for the run's end,
  // which tells whether a view collected their class.
  explicit CsvOutput(std::string dir)
      : m_dir(std::move(dir)), m_steps(m_dir + "/steps.csv"), m_history(m_dir) {
    m_steps.Write(Line({"step", "command", "name", "outcome", "expected", "as_expected", "pass_fail_state",
                        "status", "error_text", "started", "ended", "duration_ms", "handle", "teardown"}));
  }

  void ResultRows(int, int64_t timeMs, const std::vector<ResultRecord>& rows) override {
    for (const ResultRecord& r : rows) {
      if (r.values.empty()) continue;
      auto it = m_classIndex.find(r.resultClass);
      if (it == m_classIndex.end()) {
        it = m_classIndex.emplace(r.resultClass, static_cast<uint32_t>(m_classes.size())).first;
        m_classes.push_back({r.resultClass, {}, {}, true, timeMs});
      }
      HistoryClass& cls = m_classes[it->second];
      if (timeMs < cls.lastMs) cls.inOrder = false;
      cls.lastMs = timeMs;
      m_history.WriteValue(it->second);
      m_history.WriteValue(timeMs);
      m_history.WriteString(r.owner);
      m_history.WriteString(r.name);
      m_history.WriteValue(static_cast<uint32_t>(r.values.size()));
      for (const ResultValue& v : r.values) {
        auto p = cls.column.find(v.property);
        if (p == cls.column.end()) {
          p = cls.column.emplace(v.property, static_cast<uint32_t>(cls.properties.size())).first;
          cls.properties.push_back(v.property);
        }
        m_history.WriteValue(p->second);
        m_history.WriteString(v.text);
      }
    }
  }

  void StepEnded(const StepEnd& e) override {
    const StepOutcome& o = e.outcome;
    m_steps.Write(Line({std::to_string(o.index), o.command, o.name, OutcomeText(o),
                        o.expectPassed ? "passed" : "failed", o.AsExpected() ? "true" : "false",
                        o.passFailState < 0 ? "" : std::to_string(o.passFailState), o.status, o.errorText,
                        IsoTime(e.startedMs), IsoTime(e.endedMs), std::to_string(o.durationMs),
                        std::to_string(o.handle), o.teardown ? "true" : "false"}));
  }

  // A file per result class: the views' points for a class a view collected, else the values at the
  // steps' ends; classes in the order their first series came, the views' first.
  void RunEnded(const RunEnd& e) override {
    m_steps.Commit();
    std::vector<std::string> viewed;
    for (const CollectedSeries& s : e.series)
      if (std::find(viewed.begin(), viewed.end(), s.resultClass) == viewed.end())
        viewed.push_back(s.resultClass);
    for (const std::string& cls : viewed) WriteViewClass(cls, e.series);
    for (uint32_t i = 0; i < m_classes.size(); ++i)
      if (std::find(viewed.begin(), viewed.end(), m_classes[i].name) == viewed.end()) WriteHistoryClass(i);
  }

 private:
  struct HistoryClass {
    std::string name;
    std::vector<std::string> properties;  // in the order they came
    std::map<std::string, uint32_t> column;
    bool inOrder;  // every step's time at or after the one before
    int64_t lastMs;
  };

  // A row per (view, owner, result, time), by time, then view, owner and result; a column per property, in
  // the order the series came; of two points for one cell the later series' wins.
  void WriteViewClass(const std::string& cls, const std::vector<CollectedSeries>& series) {
    struct Cell {
      int64_t timeMs;
      const CollectedSeries* series;
      uint32_t column;
      const std::string* text;
    };
    std::vector<std::string> properties;
    std::vector<Cell> cells;
    for (const CollectedSeries& s : series) {
      if (s.resultClass != cls) continue;
      auto p = std::find(properties.begin(), properties.end(), s.property);
      const auto column = static_cast<uint32_t>(p - properties.begin());
      if (p == properties.end()) properties.push_back(s.property);
      for (const SeriesPoint& point : s.points) cells.push_back({point.timeMs, &s, column, &point.text});
    }
    const auto key = [](const Cell& c) {
      return std::tie(c.timeMs, c.series->view, c.series->object, c.series->result);
    };
    std::stable_sort(cells.begin(), cells.end(),
                     [&](const Cell& a, const Cell& b) { return key(a) < key(b); });
    WriteWholeFile(m_dir + "/" + FileName(cls), [&](const ReportFile::Sink& out) {
      std::string text = Header(properties);
      std::vector<const std::string*> values;
      for (std::size_t i = 0; i < cells.size();) {
        values.assign(properties.size(), nullptr);
        std::size_t j = i;
        for (; j < cells.size() && key(cells[j]) == key(cells[i]); ++j)
          values[cells[j].column] = cells[j].text;
        const CollectedSeries& s = *cells[i].series;
        text += Row(cells[i].timeMs, s.view, s.object, s.result, values);
        if (text.size() >= 64 * 1024) {
          out(text);
          text.clear();
        }
        i = j;
      }
      out(text);
    });
  }

  // A row per (owner, result, time) of the values at the steps' ends, by time, then owner and result; of two
  // steps that ended in the same millisecond the later one's values. Rows go out as soon as no later step
  // can come before them, unless the clock went back during the run.
  void WriteHistoryClass(uint32_t index) {
    const HistoryClass& cls = m_classes[index];
    using Key = std::tuple<int64_t, std::string, std::string>;
    std::map<Key, std::vector<std::optional<std::string>>> pending;
    WriteWholeFile(m_dir + "/" + FileName(cls.name), [&](const ReportFile::Sink& out) {
      std::string text = Header(cls.properties);
      std::vector<const std::string*> values;
      const auto flush = [&](int64_t before) {
        while (!pending.empty() && std::get<0>(pending.begin()->first) < before) {
          const auto& [key, cells] = *pending.begin();
          values.assign(cls.properties.size(), nullptr);
          for (std::size_t c = 0; c < cells.size() && c < values.size(); ++c)
            if (cells[c]) values[c] = &*cells[c];
          text += Row(std::get<0>(key), std::string(), std::get<1>(key), std::get<2>(key), values);
          pending.erase(pending.begin());
          if (text.size() >= 64 * 1024) {
            out(text);
            text.clear();
          }
        }
      };
      Spool::Reader reader(m_history);
      uint32_t classIndex = 0;
      int64_t timeMs = 0;
      std::string owner;
      std::string name;
      uint32_t count = 0;
      std::string value;
      while (reader.Read(&classIndex, sizeof classIndex) && reader.Read(&timeMs, sizeof timeMs) &&
             reader.ReadString(owner) && reader.ReadString(name) && reader.Read(&count, sizeof count)) {
        const bool mine = classIndex == index;
        if (mine && cls.inOrder) flush(timeMs);
        std::vector<std::optional<std::string>>* cells = mine ? &pending[Key(timeMs, owner, name)] : nullptr;
        for (uint32_t k = 0; k < count; ++k) {
          uint32_t column = 0;
          if (!reader.Read(&column, sizeof column) || !reader.ReadString(value)) break;
          if (!cells) continue;
          if (cells->size() <= column) cells->resize(column + 1);
          (*cells)[column] = value;
        }
      }
      flush(std::numeric_limits<int64_t>::max());
      out(text);
    });
  }

  std::string m_dir;
  StreamedFile m_steps;
  Spool m_history;  // the result values at every step's end
  std::vector<HistoryClass> m_classes;
  std::map<std::string, uint32_t> m_classIndex;
};

}  // namespace

// Makes the folder up front, parents included, so that an unusable path throws here instead of
// when the run ends and its results are waiting to be written.
std::unique_ptr<RunListener> MakeCsvOutput(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The second test refuses a path that exists but isn't a folder. If it sets no error code, the
  // message goes without a reason.
  if (ec || !std::filesystem::is_directory(dir, ec))
    throw InputError(dir, 0, 0, "cannot make the CSV folder" + (ec ? ": " + ec.message() : std::string()));
  return std::make_unique<CsvOutput>(dir);
}

}  // namespace edc_host
