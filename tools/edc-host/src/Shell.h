#pragma once
// One run of the shell: loads the plug-in, sets the host paths, starts the embedded Device Vantor when
// asked, builds the project, runs the sequence, prints the outcome and writes the report. Returns the
// exit status: 0 when every step ended as expected, 1 otherwise, 2 for a bad file or option.
#include <string>

#include "CommandLine.h"

namespace edc_host {

class Console;

struct RunPlan {
  std::string project;
  std::string sequence;
  std::string dataDir;  // empty: KEL_COMMON_DATA_PATH, else a temporary copy of the bundled library
  std::string scenario;
};

int RunShell(const HostOptions& options, const RunPlan& plan, Console& console);

// The bundled example folder (EDC_EXAMPLES_DIR at run time, else the one of the source tree).
std::string ExamplesDir();

}  // namespace edc_host
