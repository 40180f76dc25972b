#pragma once
// The shell's command line:
//   edc-host run PROJECT.yaml --sequence SEQUENCE.yaml [options]
//   edc-host demo [options]
//   edc-host classes [CLASS...]
//   edc-host report DB --html FILE [--last N] [--sequence NAME] [--plugin FILE]
// Options: --data-dir DIR, --vantor embedded|HOST:PORT, --scenario FILE, --record FILE, --report FILE,
// --results-db FILE, --csv DIR, --junit FILE, --html FILE, --log-level LEVEL, --plugin FILE,
// --var NAME=VALUE (run, repeatable), --stop-on-failure, --keep (demo: keep its temporary folder), --outputs
// DIR (demo: where every output goes).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelhost/Logger.h"

namespace edc_host {

struct HostOptions {
  enum class Mode { Run, Demo, Classes, Report, Help };
  Mode mode = Mode::Help;
  std::string project;
  std::string sequence;
  std::string dataDir;
  bool embedded = true;
  std::string vantorHost;  // with embedded false
  uint16_t vantorPort = 0;
  std::string scenario;
  std::string record;
  std::string report;
  std::string resultsDb;
  std::string csv;
  std::string junit;
  std::string html;
  std::optional<kel::framework::LogLevel> logLevel;  // else EDC_LOG_LEVEL, else info
  std::string plugin;
  bool stopOnFailure = false;  // as the sequence's stopOnFailure: true
  // --var NAME=VALUE, the last of a name kept.
  std::vector<std::pair<std::string, std::string>> variables;
  bool keep = false;
  std::string outputs;               // demo: the folder of its outputs
  std::vector<std::string> classes;  // classes mode
  int last = 20;                     // report: the newest runs drawn (resultsDb the database, html the page)
};

extern const char kUsage[];

// Throws InputError (no line) for a bad command line.
HostOptions ParseCommandLine(int argc, char** argv);

// "host:port" or "[v6]:port"; false when it is not one.
bool SplitEndpoint(const std::string& text, std::string& host, uint16_t& port);

}  // namespace edc_host
