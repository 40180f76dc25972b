// --junit FILE: one testsuite for the sequence, one testcase per step ("step 07 NAME", the number padded
// to the width of the step count; the command class as class name, its time in seconds). A step that did
// not end as expected is a failure with its error text, a step that a signal cut is an error (it did not
// fail: it was not let finish), a skipped step is skipped with its status; the step's log lines are its
// system-out.
#include <filesystem>

#include "OutputText.h"
#include "Outputs.h"
#include "ReportFile.h"

namespace edc_host {

namespace {

std::string Seconds(int64_t ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(ms) / 1000.0);
  return buf;
}

std::string Attr(const std::string& name, const std::string& value) {
  return " " + name + "=\"" + EscapeMarkup(value) + "\"";
}

class JUnitOutput : public RunListener {
 public:
  // The test cases wait on disk for the counts that come first in the file.
  explicit JUnitOutput(std::string path) : m_path(std::move(path)), m_cases(m_path) {}

  void RunStarted(const RunStart& s) override {
    m_start = s;
    m_indexWidth = std::to_string(s.stepCount).size();
  }

  void StepEnded(const StepEnd& e) override {
    const StepOutcome& o = e.outcome;
    const std::string name = "step " + PaddedIndex(o.index) + (o.teardown ? " (teardown) " : " ") +
                             (o.name.empty() ? o.command : o.name);
    std::string entry = "    <testcase" + Attr("name", name) + Attr("classname", o.command) +
                        Attr("time", Seconds(o.durationMs)) + ">\n";
    if (o.skipped) {
      entry += "      <skipped" + Attr("message", o.status) + "/>\n";
      ++m_skipped;
    } else if (o.interrupted) {
      entry += "      <error" + Attr("message", o.errorText) + Attr("type", "interrupted") + ">" +
               EscapeMarkup(o.errorText) + "</error>\n";
      ++m_errors;
    } else if (!o.AsExpected()) {
      const std::string text = UnexpectedText(o);
      entry += "      <failure" + Attr("message", text) + Attr("type", o.passed ? "passed" : "failed") + ">" +
               EscapeMarkup(text) + "</failure>\n";
      ++m_failures;
    }
    if (!e.log.empty()) {
      std::string out;
      for (const CollectedLine& l : e.log)
        out += std::string(kel::framework::ToString(l.level)) + " " + l.logger + ": " + l.text + "\n";
      entry += "      <system-out>" + EscapeMarkup(out) + "</system-out>\n";
    }
    entry += "    </testcase>\n";
    m_cases.Write(entry);
    ++m_tests;
    m_totalMs += o.durationMs;
  }

  void RunEnded(const RunEnd&) override {
    const std::string suite = std::filesystem::path(m_start.sequence).filename().string();
    const std::string counts = Attr("tests", std::to_string(m_tests)) +
                               Attr("failures", std::to_string(m_failures)) +
                               Attr("errors", std::to_string(m_errors)) + Attr("time", Seconds(m_totalMs));
    WriteWholeFile(m_path, [&](const ReportFile::Sink& out) {
      out("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" + Attr("name", "edc-host") + counts +
          ">\n  <testsuite" + Attr("name", suite) + counts + Attr("skipped", std::to_string(m_skipped)) +
          Attr("timestamp", IsoTime(m_start.timeMs)) + ">\n");
      m_cases.ReadAll([&](const char* data, std::size_t size) { out(std::string(data, size)); });
      out("  </testsuite>\n</testsuites>\n");
    });
  }

 private:
  std::string m_path;
  RunStart m_start;
  Spool m_cases;
  int m_tests = 0;
  int m_failures = 0;
  int m_errors = 0;
  int m_skipped = 0;
  int64_t m_totalMs = 0;
  std::size_t m_indexWidth = 1;

  // Padded to the width of the step count, so that readers sorting by name keep the steps' order.
  std::string PaddedIndex(int index) const {
    const std::string digits = std::to_string(index);
    return std::string(m_indexWidth > digits.size() ? m_indexWidth - digits.size() : 0, '0') + digits;
  }
};

}  // namespace

std::unique_ptr<RunListener> MakeJUnitOutput(const std::string& path) {
  return std::make_unique<JUnitOutput>(path);
}

}  // namespace edc_host
