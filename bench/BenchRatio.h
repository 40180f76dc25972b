#pragma once
// Console output plus the per-iteration time of each benchmark over its repetitions, so that a program can
// print ratios of medians. Aggregate rows (mean, median, stddev, cv) are not iterations and are left out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace edc_bench {

class CRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations <= 0 || run.error_occurred) continue;
      m_nsPerIteration[run.run_name.str()].push_back(run.real_accumulated_time * 1e9 /
                                                     static_cast<double>(run.iterations));
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Median time per iteration of the first benchmark whose name starts with `prefix`; 0 when none ran.
  double Ns(const std::string& prefix) const {
    for (const auto& entry : m_nsPerIteration) {
      if (entry.first.rfind(prefix, 0) != 0) continue;
      std::vector<double> times = entry.second;
      std::sort(times.begin(), times.end());
      const std::size_t mid = times.size() / 2;
      return times.size() % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2;
    }
    return 0;
  }

 private:
  std::map<std::string, std::vector<double>> m_nsPerIteration;
};

// Prints "<label>: <side> us / <floor> us = <ratio>" and the line bench/run-all puts in its table,
// "row: <path> | <size> | <ratio> | <goal>"; nothing when a side did not run. Times in ns.
inline void PrintRow(const std::string& label, double side, double floor, const std::string& path,
                     const std::string& size, const std::string& goal) {
  if (side <= 0 || floor <= 0) return;
  std::printf("%s: %.1f us / %.1f us = %.2f\n", label.c_str(), side / 1e3, floor / 1e3, side / floor);
  std::printf("row: %s | %s | %.2f | %s\n", path.c_str(), size.c_str(), side / floor, goal.c_str());
}

// Prints how much of a side's excess over the floor a part of it (a side of its own, in ns) takes.
inline void PrintShare(const std::string& part, double partSide, double side, double floor) {
  if (partSide <= 0 || side <= floor || floor <= 0) return;
  std::printf("  %s: %.1f us, %.2f of the floor, %.0f%% of the excess\n", part.c_str(), partSide / 1e3,
              partSide / floor, 100 * (partSide - floor) / (side - floor));
}

}  // namespace edc_bench
