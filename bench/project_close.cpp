// Closing a project of N devices whose sessions are open on the simulator embedded in the program: every
// session tells the Device Vantor, every messenger leaves the shared connection and forgets its routes.
// Prints the time per device at the larger N against the smaller (1.0 is linear).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchProject.h"
#include "BenchRatio.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"

namespace {

constexpr int kSmall = 2000;
constexpr int kLarge = 20000;

// A project of its own each time, built and connected outside the timing; only the close is timed.
void BM_ProjectClose(benchmark::State& state) {
  kel::framework::CTaskHold hold;
  edc_bench::CBenchProject::Instance();  // the simulator, the plug-in and the endpoint
  const auto devices = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    kel::framework::CScriptable* project =
        kel::framework::CScriptableCreator::Create(kel::framework::CProject::CLASS_ID);
    std::vector<kel::framework::StcHandle> sessions;
    std::string error;
    if (project == nullptr || !edc_bench::AddSessions(project, 0, devices, sessions, error) ||
        !edc_bench::ConnectSessions(std::vector<uint32_t>(sessions.begin(), sessions.end()), error)) {
      state.SkipWithError(project == nullptr ? "cannot make the project" : error.c_str());
      break;
    }
    state.ResumeTiming();
    project->MarkDelete();
  }
}
BENCHMARK(BM_ProjectClose)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  edc_bench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double small = reporter.Ns("BM_ProjectClose/" + std::to_string(kSmall) + "/");
  const double large = reporter.Ns("BM_ProjectClose/" + std::to_string(kLarge) + "/");
  edc_bench::PrintRow("project close per device, " + std::to_string(kLarge) + " / " + std::to_string(kSmall),
                      large / kLarge, small / kSmall,
                      "closing a project of N connected devices: time per device at the larger N against the "
                      "smaller",
                      std::to_string(kSmall) + " / " + std::to_string(kLarge), "linear (1.0)");
  edc_bench::CBenchProject::RemoveFiles();
  benchmark::Shutdown();
  return 0;
}
