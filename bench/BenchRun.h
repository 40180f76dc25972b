#pragma once
// What every benchmark program's main does before it runs: the library's flags with the repetitions
// interleaved, and descriptors for all its connections.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <vector>

namespace edc_bench {

// benchmark::Initialize with the repetitions of all benchmarks interleaved at random unless the command
// line says otherwise: the ratios compare sides of one run, and a change in the machine's load (it is
// shared) then meets every side alike instead of the one running at that moment.
inline void InitializeInterleaved(int* argc, char** argv) {
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  // A flag given later on the command line wins; argv keeps its terminating null.
  static std::vector<char*> args;
  args.assign(argv, argv + *argc);
  args.insert(args.begin() + (*argc > 0 ? 1 : 0), interleave);
  args.push_back(nullptr);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  // What is left after the library took its flags goes back for ReportUnrecognizedArguments.
  for (int i = 0; i < count; ++i) argv[i] = args[static_cast<std::size_t>(i)];
  *argc = count;
}

// Benchmark programs need a descriptor per connection on both ends; lifts the soft limit to the hard one.
inline void RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace edc_bench
