// The JSON report as one output among the others: written once, at the run's end.
#include "FileServers.h"
#include "Outputs.h"
#include "Report.h"
#include "ReportFile.h"
#include "ResultViews.h"

namespace edc_host {

namespace {

class JsonReport : public RunListener {
 public:
  // The file is opened now: a run that ends out of descriptors still has one to write its report with.
  JsonReport(const std::string& path, const SecretMask& mask) : m_file(path), m_mask(mask) {}

  void RunStarted(const RunStart& start) override { m_start = start; }

  void RunEnded(const RunEnd& end) override {
    nlohmann::ordered_json tail = nlohmann::ordered_json::object();
    tail["exitStatus"] = end.exitStatus;
    tail["outcome"] = RunOutcomeText(end);
    tail["signal"] = end.signal.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(end.signal);
    tail["project"] = m_start.project;
    tail["sequence"] = m_start.sequence;
    tail["dataDir"] = m_start.dataDir;
    tail["vantor"] = m_start.vantor;
    tail["series"] = nullptr;  // written a series at a time
    tail["transfers"] = TransfersToJson(end.transfers);
    const std::map<std::string, ReportArray> arrays = {
        {"series", {end.series.size(), [&](std::size_t i) { return SeriesEntryToJson(end.series[i]); }}}};
    m_file.Write([&](const ReportFile::Sink& out) {
      WriteReport(end.steps, end.objects, end.log, m_mask, tail, arrays, out);
    });
  }

 private:
  ReportFile m_file;
  const SecretMask& m_mask;
  RunStart m_start;
};

}  // namespace

std::unique_ptr<RunListener> MakeJsonReport(const std::string& path, const SecretMask& mask) {
  return std::make_unique<JsonReport>(path, mask);
}

}  // namespace edc_host
