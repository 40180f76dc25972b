// edc-host: the host shell. Loads the device-configurator plug-in, builds a project from a file, runs a
// command sequence against a Device Vantor (the embedded simulator by default) and reports the outcome.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "ClassList.h"
#include "CommandLine.h"
#include "Console.h"
#include "ExitSignals.h"
#include "HistoryPage.h"
#include "InputError.h"
#include "PluginLoader.h"
#include "Shell.h"
#include "TempDir.h"
#include "kelhost/Logger.h"
#include "kelhost/ProcessExit.h"
#include "kelhost/TaskManager.h"

namespace {

// Every device holds a connection, and the embedded simulator the other end of it: the usual soft limit of
// 1024 descriptors ends a project of about 500 devices.
void RaiseDescriptorLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// Each output not given on the command line goes into `dir` (--outputs wins over `fallback`).
void DemoOutputs(edc_host::HostOptions& options, const std::string& fallback, edc_host::Console& console) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::absolute(options.outputs.empty() ? fallback : options.outputs).lexically_normal();
  std::error_code ec;
  fs::create_directories(dir, ec);
  auto pick = [&](std::string& option, const char* name) {
    if (option.empty()) option = (dir / name).string();
  };
  pick(options.report, "report.json");
  pick(options.resultsDb, "results.db");
  pick(options.csv, "csv");
  pick(options.junit, "junit.xml");
  pick(options.html, "report.html");
  console.Out("demo: outputs in " + dir.string() +
              ": report.json, results.db (SQLite, each run appends), csv/, " +
              "junit.xml, report.html (open it in a browser)");
}

int Main(int argc, char** argv) {
  using namespace edc_host;
  HostOptions options;
  try {
    options = ParseCommandLine(argc, argv);
  } catch (const InputError& e) {
    std::cerr << e.what() << "\n" << kUsage << std::endl;
    return 2;
  }
  if (options.mode == HostOptions::Mode::Help) {
    std::cout << kUsage << std::endl;
    return 0;
  }
  Console console;
  if (options.mode == HostOptions::Mode::Report) return RunReport(options, console);
  if (options.mode == HostOptions::Mode::Classes) {
    kel::framework::BLLLoggerFactory::GetInstance()->SetConsoleEnabled(false);
    try {
      LoadAndRegisterPlugin(PluginPath(options.plugin));
    } catch (const InputError& e) {
      console.Err(e.what());
      return 2;
    }
    kel::framework::CTaskHold hold;
    return ListClasses(options.classes, console);
  }
  if (options.mode == HostOptions::Mode::Run) {
    return RunShell(options, RunPlan{options.project, options.sequence, options.dataDir, options.scenario},
                    console);
  }

  // The demo: the bundled example in a fresh temporary data folder, since its commands write into the
  // template library.
  const std::string examples = ExamplesDir();
  if (!std::filesystem::is_regular_file(examples + "/project.yaml")) {
    console.Err(examples + ": the bundled example is missing (set EDC_EXAMPLES_DIR to the examples folder)");
    return 2;
  }
  TempDir temp("edc-demo");
  if (options.keep) temp.Keep();
  // Every output of the run, in a folder that outlives the demo's temporary one unless that is kept.
  const std::string data = temp.Path() + "/data";
  CopyTree(examples + "/data", data);
  console.Out("demo: the bundled example in " + data + (options.keep ? " (kept)" : " (removed afterwards)"));
  DemoOutputs(options, options.keep ? temp.Path() : std::string("edc-demo-results"), console);
  return RunShell(
      options,
      RunPlan{examples + "/project.yaml", examples + "/sequence.yaml", data, examples + "/scenario.yaml"},
      console);
}

}  // namespace

int main(int argc, char** argv) {
  int status = 1;
  edc_host::InstallExitSignals();
  RaiseDescriptorLimit();
  try {
    status = Main(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "edc-host: " << e.what() << std::endl;
    status = 1;
  }
  // A run a signal ended says so by its status: 130 (SIGINT), 143 (SIGTERM), 129 (SIGHUP).
  if (const int signal = edc_host::TakenSignal()) status = 128 + signal;
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // Objects of the model and the plug-in's statics stay as they are: the RPC threads may still deliver to
  // them, so the process ends without running exit-time destructors; what must not outlive it is removed
  // by the exit handlers.
  kel::framework::CProcessExit::RunHandlers();
  std::_Exit(status);
}
