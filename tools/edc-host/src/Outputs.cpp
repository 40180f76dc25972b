/*
 * Turns the command line's output options into a list of listeners, each labelled with its option
 * and path. The single-file outputs are probed before any listener is made, so an unwritable path
 * throws before the database is opened or the CSV folder is made.
 */
#include "Outputs.h"

#include <filesystem>
#include <fstream>

#include "CommandLine.h"
#include "InputError.h"

namespace edc_host {

namespace {

// Checked before the run so that a long run does not end without its output; a probe file is not left
// behind.
void CheckWritable(const std::string& path, const std::string& what) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(path, ec);
  // Append mode creates a missing file but keeps the content of an existing one. The temporary
  // stream is closed before the removal below.
  if (!std::ofstream(path, std::ios::app)) throw InputError(path, 0, 0, "cannot write the " + what);
  if (!existed) std::filesystem::remove(path, ec);
}

}  // namespace

std::vector<NamedListener> MakeOutputs(const HostOptions& options, const SecretMask& mask) {
  std::vector<NamedListener> out;
  if (!options.junit.empty()) CheckWritable(options.junit, "JUnit file");
  if (!options.html.empty()) CheckWritable(options.html, "HTML file");
  if (!options.report.empty()) CheckWritable(options.report, "report file");
  // The database and CSV makers do their own checking, so neither is probed above.
  if (!options.resultsDb.empty())
    out.push_back({"--results-db " + options.resultsDb, MakeResultsDb(options.resultsDb)});
  if (!options.csv.empty()) out.push_back({"--csv " + options.csv, MakeCsvOutput(options.csv)});
  if (!options.junit.empty()) out.push_back({"--junit " + options.junit, MakeJUnitOutput(options.junit)});
  if (!options.html.empty()) out.push_back({"--html " + options.html, MakeHtmlOutput(options.html)});
  if (!options.report.empty())
    out.push_back({"--report " + options.report, MakeJsonReport(options.report, mask)});
  return out;
}

}  // namespace edc_host
