#include "Outputs.h"

#include "CommandLine.h"
#include "InputError.h"
#include "ReportFile.h"
#include "ResultsPostgres.h"

namespace edc_host {

namespace {

// Checked before the run so that a long run does not end without its output: the temporary file that
// will replace it can be made beside it (and is removed again at once).
void CheckWritable(const std::string& path, const std::string& what) {
  try {
    WholeFile(path).Discard();
  } catch (const std::exception& e) {
    throw InputError(path, 0, 0, "cannot write the " + what + ": " + e.what());
  }
}

}  // namespace

std::vector<NamedListener> MakeOutputs(const HostOptions& options, const SecretMask& mask) {
  std::vector<NamedListener> out;
  if (!options.junit.empty()) CheckWritable(options.junit, "JUnit file");
  if (!options.html.empty()) CheckWritable(options.html, "HTML file");
  if (!options.report.empty()) CheckWritable(options.report, "report file");
  if (!options.resultsDb.empty()) {
    // A server's connection string is shown without its password.
    if (IsPostgresTarget(options.resultsDb))
      out.push_back(
          {"--results-db " + ShownTarget(options.resultsDb), MakePostgresResultsDb(options.resultsDb)});
    else
      out.push_back({"--results-db " + options.resultsDb, MakeResultsDb(options.resultsDb)});
  }
  if (!options.csv.empty()) out.push_back({"--csv " + options.csv, MakeCsvOutput(options.csv)});
  if (!options.junit.empty()) out.push_back({"--junit " + options.junit, MakeJUnitOutput(options.junit)});
  if (!options.html.empty()) out.push_back({"--html " + options.html, MakeHtmlOutput(options.html)});
  if (!options.report.empty())
    out.push_back({"--report " + options.report, MakeJsonReport(options.report, mask)});
  return out;
}

}  // namespace edc_host
