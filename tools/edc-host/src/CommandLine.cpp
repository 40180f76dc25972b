#include "CommandLine.h"

#include <algorithm>
#include <map>

#include "InputError.h"
#include "Variables.h"

namespace edc_host {

const char kUsage[] =
    "usage: edc-host run PROJECT.yaml --sequence SEQUENCE.yaml [--data-dir DIR] [--vantor "
    "embedded|HOST:PORT]\n"
    "                [--scenario FILE] [--record FILE] [--report FILE] [--log-level debug|info|warn|error]\n"
    "                [--results-db FILE] [--csv DIR] [--junit FILE] [--html FILE] [--plugin FILE]\n"
    "                [--stop-on-failure] [--var NAME=VALUE]...\n"
    "       edc-host demo [--keep] [--outputs DIR] [--record FILE] [--report FILE] [--results-db FILE] "
    "[--csv DIR]\n"
    "                [--junit FILE] [--html FILE] [--log-level LEVEL] [--plugin FILE] [--stop-on-failure]\n"
    "       edc-host classes [CLASS...] [--plugin FILE]\n"
    "       edc-host report DB --html FILE [--last N] [--sequence NAME] [--plugin FILE]";

bool SplitEndpoint(const std::string& text, std::string& host, uint16_t& port) {
  // The last colon separates the port, so an IPv6 host keeps its own: "[::1]:80" gives host "::1"
  // and port 80.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  // The host is written before the port is checked, so a caller must not use it after a false
  // return.
  host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string digits = text.substr(colon + 1);
  // At most five digits keeps stoul from overflowing, and the digit test keeps it from throwing or
  // accepting a sign. A value such as 99999 gets through here and fails the range test below.
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long value = std::stoul(digits);
  if (value == 0 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

namespace {

// edc-host report DB --html FILE [--last N] [--sequence NAME] [--plugin FILE]
HostOptions ParseReport(int argc, char** argv) {
  HostOptions o;
  o.mode = HostOptions::Mode::Report;
  auto fail = [](const std::string& problem) -> void { throw InputError("edc-host: " + problem); };
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc || std::string(argv[i + 1]).empty()) fail(arg + " needs a value");
      out = argv[++i];
    };
    const std::map<std::string, std::string*> texts = {
        {"--html", &o.html}, {"--sequence", &o.sequence}, {"--plugin", &o.plugin}};
    if (const auto text = texts.find(arg); text != texts.end()) {
      value(*text->second);
    } else if (arg == "--last") {
      std::string v;
      value(v);
      if (v.size() > 5 || v.find_first_not_of("0123456789") != std::string::npos || std::stoi(v) < 1 ||
          std::stoi(v) > 10000)
        fail("--last takes a number of runs from 1 to 10000, not \"" + v + "\"");
      o.last = std::stoi(v);
    } else if (arg == "--help" || arg == "-h") {
      o.mode = HostOptions::Mode::Help;
      return o;
    } else if (!arg.empty() && arg[0] != '-' && o.resultsDb.empty()) {
      o.resultsDb = arg;
    } else {
      fail("unknown option \"" + arg + "\" for report");
    }
  }
  if (o.resultsDb.empty()) fail("report needs a results database (the file --results-db wrote)");
  if (o.html.empty()) fail("report needs --html FILE");
  return o;
}

}  // namespace

HostOptions ParseCommandLine(int argc, char** argv) {
  HostOptions o;
  auto fail = [](const std::string& problem) -> void { throw InputError("edc-host: " + problem); };
  if (argc < 2) fail("no command given (run, demo, classes or report)");
  const std::string mode = argv[1];
  if (mode == "report") return ParseReport(argc, argv);
  if (mode == "run") {
    o.mode = HostOptions::Mode::Run;
  } else if (mode == "demo") {
    o.mode = HostOptions::Mode::Demo;
  } else if (mode == "classes") {
    o.mode = HostOptions::Mode::Classes;
  } else if (mode == "--help" || mode == "-h" || mode == "help") {
    o.mode = HostOptions::Mode::Help;
    return o;
  } else {
    fail("unknown command \"" + mode + "\" (run, demo, classes or report)");
  }
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc || std::string(argv[i + 1]).empty()) fail(arg + " needs a value");
      out = argv[++i];
    };
    if (arg == "--sequence" && o.mode == HostOptions::Mode::Run) {
      value(o.sequence);
    } else if (arg == "--data-dir" && o.mode == HostOptions::Mode::Run) {
      value(o.dataDir);
    } else if (arg == "--vantor" && o.mode == HostOptions::Mode::Run) {
      std::string v;
      value(v);
      if (v == "embedded") {
        o.embedded = true;
      } else if (SplitEndpoint(v, o.vantorHost, o.vantorPort)) {
        o.embedded = false;
      } else {
        fail("--vantor takes embedded or HOST:PORT, not \"" + v + "\"");
      }
    } else if (arg == "--scenario" && o.mode == HostOptions::Mode::Run) {
      value(o.scenario);
    } else if (arg == "--record") {
      value(o.record);
    } else if (arg == "--report") {
      value(o.report);
    } else if (arg == "--results-db") {
      value(o.resultsDb);
    } else if (arg == "--csv") {
      value(o.csv);
    } else if (arg == "--junit") {
      value(o.junit);
    } else if (arg == "--html") {
      value(o.html);
    } else if (arg == "--plugin") {
      value(o.plugin);
    } else if (arg == "--log-level") {
      std::string v;
      value(v);
      kel::framework::LogLevel level = kel::framework::LogLevel::Info;
      if (!kel::framework::ParseLogLevel(v, level))
        fail("--log-level takes debug, info, warn or error, not \"" + v + "\"");
      o.logLevel = level;
    } else if (arg == "--var" && o.mode == HostOptions::Mode::Run) {
      std::string v;
      value(v);
      const auto eq = v.find('=');
      const std::string name = v.substr(0, eq);
      if (eq == std::string::npos || !IsVariableName(name))
        fail("--var takes NAME=VALUE, NAME of letters, digits and _, not \"" + v + "\"");
      if (name == Variables::kDataDir)
        fail("--var: dataDir is the run's data folder; give it with --data-dir");
      // A later --var of a name overrides an earlier one, as scripts that append overrides expect.
      auto& vars = o.variables;
      vars.erase(std::remove_if(vars.begin(), vars.end(), [&](const auto& p) { return p.first == name; }),
                 vars.end());
      vars.emplace_back(name, v.substr(eq + 1));
    } else if (arg == "--stop-on-failure" && o.mode != HostOptions::Mode::Classes) {
      o.stopOnFailure = true;
    } else if (arg == "--outputs" && o.mode == HostOptions::Mode::Demo) {
      value(o.outputs);
    } else if (arg == "--keep" && o.mode == HostOptions::Mode::Demo) {
      o.keep = true;
    } else if (arg == "--help" || arg == "-h") {
      o.mode = HostOptions::Mode::Help;
      return o;
    } else if (!arg.empty() && arg[0] != '-' && o.mode == HostOptions::Mode::Run && o.project.empty()) {
      o.project = arg;
    } else if (!arg.empty() && arg[0] != '-' && o.mode == HostOptions::Mode::Classes) {
      o.classes.push_back(arg);
    } else {
      fail("unknown option \"" + arg + "\" for " + mode);
    }
  }
  if (o.mode == HostOptions::Mode::Run) {
    if (o.project.empty()) fail("run needs a PROJECT.yaml");
    if (o.sequence.empty()) fail("run needs --sequence SEQUENCE.yaml");
    if (!o.embedded && !o.scenario.empty()) fail("--scenario needs --vantor embedded");
    if (!o.embedded && !o.record.empty()) fail("--record needs --vantor embedded");
  }
  return o;
}

}  // namespace edc_host
