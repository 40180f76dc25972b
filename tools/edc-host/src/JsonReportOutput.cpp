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
    nlohmann::ordered_json report = BuildReport(end.steps, end.objects, end.log, m_mask);
    report["exitStatus"] = end.exitStatus;
    report["project"] = m_start.project;
    report["sequence"] = m_start.sequence;
    report["dataDir"] = m_start.dataDir;
    report["vantor"] = m_start.vantor;
    report["series"] = SeriesToJson(end.series);
    report["transfers"] = TransfersToJson(end.transfers);
    m_file.Write(ReportText(report));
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
