// A custom command fanned out to N connected sessions (each on a device of its own, the devices sharing one
// connection) next to N raw TCP round trips of the same request frames to the same simulator on N
// connections, all written before the first reply is read. Prints the ratio of the medians per N, and how
// much of the excess the RPC manager alone takes.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchProject.h"
#include "BenchRatio.h"

namespace {

constexpr int kSizes[] = {10, 100, 1000};

std::size_t Sessions(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

void BM_CustomFanOut(benchmark::State& state) {
  edc_bench::RunCustomCommand(state, Sessions(state));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_RpcFanOut(benchmark::State& state) {
  edc_bench::RunRpcRequests(state, Sessions(state));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_RawPipelined(benchmark::State& state) {
  edc_bench::RunRawRoundTrips(state, Sessions(state));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : kSizes) b->Arg(n);
  b->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_CustomFanOut)->Apply(Sizes);
BENCHMARK(BM_RpcFanOut)->Apply(Sizes);
BENCHMARK(BM_RawPipelined)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  edc_bench::InitializeInterleaved(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  edc_bench::RaiseDescriptorLimit();
  edc_bench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int n : kSizes) {
    const std::string size = std::to_string(n);
    const double command = reporter.Ns("BM_CustomFanOut/" + size + "/");
    const double raw = reporter.Ns("BM_RawPipelined/" + size + "/");
    edc_bench::PrintRow("custom fan-out / raw pipelined, " + size + " sessions", command, raw,
                        "a custom command fanned out to N sessions vs N pipelined raw TCP round trips, same "
                        "frames, same peer (vantor_sim), N connections",
                        size, "at most 1.5, linear");
    edc_bench::PrintShare("of which the RPC manager alone", reporter.Ns("BM_RpcFanOut/" + size + "/"),
                          command, raw);
  }
  edc_bench::CBenchProject::RemoveFiles();
  benchmark::Shutdown();
  return 0;
}
