#pragma once
// What a run tells the outputs that write it (the JSON report, the results database, CSV, JUnit XML,
// HTML): the run started, log lines, the result objects at the end of a step, the step's end, the run's
// end. Every text in the events is masked already. Events arrive in that order, on the shell's main
// thread, under the task hold. A listener throws std::runtime_error when it cannot write; the run goes
// on and the other outputs are still written.
#include <cstdint>
#include <string>
#include <vector>

#include "CollectedSeries.h"
#include "LogCollector.h"
#include "SequenceRunner.h"
#include "kelhost/Scriptable.h"
#include "vantor_sim/FileTransfer.h"

namespace edc_host {

struct RunStart {
  std::string project;  // absolute paths
  std::string sequence;
  std::string dataDir;
  std::string vantor;  // "embedded HOST:PORT" or "HOST:PORT"
  int64_t timeMs = 0;  // ms since the epoch (UTC)
  std::size_t stepCount = 0;  // the steps and the teardown steps
};

struct ResultValue {
  std::string property;     // property name
  std::string displayName;  // as the meta-data shows it
  std::string text;
};

// One result object as it stands.
struct ResultRecord {
  uint32_t handle = 0;
  std::string resultClass;  // meta-class name
  std::string owner;        // "device/port", a session or device name
  std::string name;
  std::vector<ResultValue> values;  // the class's result properties, in meta-data order
};

struct StepEnd {
  const StepOutcome& outcome;
  int64_t startedMs;
  int64_t endedMs;
  const std::vector<CollectedLine>& log;  // the lines logged while the step ran
};

struct RunEnd {
  int exitStatus;
  std::string signal;  // the signal that interrupted the run ("SIGTERM"), empty when none did
  int64_t timeMs;
  const std::vector<StepOutcome>& steps;
  // The report's objects (project tree, commands with their children), readable under the task hold.
  const std::vector<kel::framework::CScriptable*>& objects;
  const std::vector<CollectedLine>& log;                     // every line of the run
  const std::vector<CollectedSeries>& series;                // what the result views collected
  const std::vector<vantor_sim::TransferRecord>& transfers;  // the files the embedded simulator moved
};

// The run's outcome: "interrupted" when a signal cut it, else "passed" or "failed" by its exit status.
inline const char* RunOutcomeText(const RunEnd& end) {
  if (!end.signal.empty()) return "interrupted";
  return end.exitStatus == 0 ? "passed" : "failed";
}

class RunListener {
 public:
  virtual ~RunListener() = default;
  virtual void RunStarted(const RunStart&) {}
  virtual void LogLine(const CollectedLine&) {}
  // The result objects at the end of step `step` (1-based), before StepEnded of that step; none for a
  // skipped step.
  virtual void ResultRows(int /*step*/, int64_t /*timeMs*/, const std::vector<ResultRecord>& /*rows*/) {}
  virtual void StepEnded(const StepEnd&) {}
  virtual void RunEnded(const RunEnd&) {}
};

}  // namespace edc_host
