#pragma once
// The outputs of a run, one RunListener each: the JSON report (--report), the results database
// (--results-db), CSV files (--csv), JUnit XML (--junit) and the HTML page (--html).
#include <memory>
#include <string>
#include <vector>

#include "RunFeed.h"

namespace edc_host {

struct HostOptions;
class SecretMask;

std::unique_ptr<RunListener> MakeJsonReport(const std::string& path, const SecretMask& mask);
// Opens the database and creates or migrates its schema; throws InputError when it cannot, and
// std::runtime_error when another process holds it locked for the whole busy time.
std::unique_ptr<RunListener> MakeResultsDb(const std::string& path);
// Makes the folder; throws InputError when it cannot.
std::unique_ptr<RunListener> MakeCsvOutput(const std::string& dir);
std::unique_ptr<RunListener> MakeJUnitOutput(const std::string& path);
// Reads Chart.js (EDC_CHARTJS, else the file found at build time); throws InputError when it is missing.
std::unique_ptr<RunListener> MakeHtmlOutput(const std::string& path);

// Every output the options ask for, checked before the run starts: an output that cannot be written
// stops the run at once. Throws InputError (and std::runtime_error for a locked results database). Each
// output file is written whole or not at all (WholeFile).
std::vector<NamedListener> MakeOutputs(const HostOptions& options, const SecretMask& mask);

}  // namespace edc_host
