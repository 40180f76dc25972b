// The masking work of building a project: every device brings its password and a few log lines are
// masked per device, as the shell does while it builds. Run with distinct passwords and with one password
// shared by all devices, for 1,000 to 100,000 devices; prints the cost per device of distinct passwords as
// a ratio of the shared one. Masking a line costs the number of distinct secret lengths, not of secrets: the
// cost per device stays flat but for those lengths (more digits in the names here) and the cache.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "SecretMask.h"

namespace {

constexpr int kLinesPerDevice = 3;

double BuildOnce(int devices, bool distinct) {
  edc_host::SecretMask mask;
  std::size_t sink = 0;
  // Processor time: a busy machine stretches wall time, not the work done.
  const std::clock_t start = std::clock();
  for (int i = 0; i < devices; ++i) {
    const std::string password = distinct ? "pw-" + std::to_string(i) + "-x\"y" : std::string("pw-shared");
    mask.Add(password);
    mask.Add("enable-" + (distinct ? std::to_string(i) : std::string("shared")));
    for (int l = 0; l < kLinesPerDevice; ++l)
      sink +=
          mask.Apply("sent Request #" + std::to_string(i) + " to 127.0.0.1:4000: Dut_1.ConfigSession " +
                     "{1:SessionName(string)=\"dev" + std::to_string(i) + "\", 1:UserName(string)=\"admin\"}")
              .size();
  }
  benchmark::DoNotOptimize(sink);
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

std::map<std::pair<int, bool>, double> g_perDevice;  // seconds per device, best run

void BM_BuildMasking(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  const bool distinct = state.range(1) != 0;
  double best = 1e9;
  for (auto _ : state) {
    const double seconds = BuildOnce(devices, distinct);
    state.SetIterationTime(seconds);
    best = std::min(best, seconds / devices);
  }
  g_perDevice[{devices, distinct}] = best;
  state.SetComplexityN(devices);
  state.SetLabel(distinct ? "distinct passwords" : "one password");
}
BENCHMARK(BM_BuildMasking)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  for (int devices : {1000, 10000, 100000}) {
    auto one = g_perDevice.find({devices, false});
    auto many = g_perDevice.find({devices, true});
    if (one == g_perDevice.end() || many == g_perDevice.end()) continue;
    std::printf("%6d devices: distinct passwords cost %.2fx one shared password per device\n", devices,
                many->second / one->second);
  }
  auto small = g_perDevice.find({1000, true});
  auto large = g_perDevice.find({100000, true});
  if (small != g_perDevice.end() && large != g_perDevice.end())
    std::printf("cost per device at 100000 devices: %.2fx that at 1000 (1.0 is linear)\n",
                large->second / small->second);
  benchmark::Shutdown();
  return 0;
}
