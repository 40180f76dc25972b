#pragma once
// Runs a sequence against a built project. Prepare creates every step's command and sets its plain
// properties, so that a bad class, property or value stops the run before anything is sent; handle
// properties are set just before their step runs, since objects such as ports come and go with earlier
// steps. Run executes the steps in order, each to its end, then the teardown steps. Under the task hold
// (commands release it while they wait).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FileChanges.h"
#include "SequenceFile.h"

namespace edc_host {

class Console;
class ModelBuilder;
class SecretMask;

struct StepOutcome {
  int index = 0;  // 1-based; the teardown steps go on from the last step's index
  std::string command;
  std::string name;  // masked
  bool passed = false;
  bool expectPassed = true;
  int passFailState = -1;  // -1 for commands that are not pass/fail commands
  std::string status;      // masked
  std::string errorText;   // masked
  int64_t durationMs = 0;
  uint32_t handle = 0;            // the command object
  std::vector<FileChange> files;  // what the step did in the data folder
  bool skipped = false;           // not run: the run was stopped before it (status says why)
  bool teardown = false;          // a step of the sequence's teardown
  bool interrupted = false;       // the run was stopped while it ran: failed, whatever its command said
  // A skipped step did not end as expected either, but is counted apart; an interrupted one did not run
  // its course, whatever it was expected to do.
  bool AsExpected() const { return !skipped && !interrupted && passed == expectPassed; }
};

// "passed", "failed" or "skipped".
const char* OutcomeText(const StepOutcome& o);

// What the steps that are no commands run with.
struct StepContext {
  const std::string& file;  // the sequence file, for input errors
  const ModelBuilder& model;
  const SecretMask& mask;
  Console& console;
  const std::atomic<bool>* stop;  // set: end a wait now (the run's stop, or the teardown's)
};

class SequenceRunner {
 public:
  SequenceRunner(const SequenceInput& input, ModelBuilder& model, SecretMask& mask, Console& console);

  // Checks the steps and the teardown steps. Throws InputError naming the sequence file's line.
  void Prepare();
  // `stepEnded` hears of each step once it is printed, skipped and teardown steps too. With the sequence's
  // stopOnFailure, the first step not as expected stops the run (as RequestStop does).
  std::vector<StepOutcome> Run(const std::function<void(const StepOutcome&)>& stepEnded = {});

  // Stops the run: the steps not begun yet are skipped with "not run: REASON" as their status, and the
  // teardown runs in full. A step running meanwhile ends its waits at once (the host's interrupt, which
  // is cleared again before the teardown, so that the teardown's own waits work) and is reported failed
  // and interrupted; a wait step returns at once. Only the first reason is kept; a request during the
  // teardown changes nothing. Thread-safe, for a thread that watches signals say; it takes a lock, so not
  // from a signal handler itself.
  void RequestStop(const std::string& reason);
  bool StopRequested() const { return m_stop.load(); }
  // Cuts the teardown short, as RequestStop the steps: the teardown steps not begun are skipped, the one
  // under way ends its waits (the host's interrupt, which then stays set) and is reported interrupted.
  // Thread-safe.
  void StopTeardown(const std::string& reason);

  // The command objects, in step order, then the teardown's (0 for a command gone meanwhile, or for a
  // step that is no command).
  const std::vector<uint32_t>& Commands() const { return m_commands; }

 private:
  const StepInput& Step(std::size_t i) const;
  StepOutcome Outcome(std::size_t i) const;  // what a step is, before it runs
  StepOutcome RunStep(std::size_t i, const std::atomic<bool>* stop);
  StepOutcome Skipped(std::size_t i, const std::string& reason) const;
  StepContext Context(const std::atomic<bool>* stop = nullptr) const;
  // Marks `o` as cut by a stop with that reason.
  void Interrupted(StepOutcome& o, const std::string& reason) const;
  // A step of the steps or of the teardown begins (false: a stop skips it) and ends (true: a stop came
  // while it ran).
  bool Begin(bool teardown);
  bool End(bool teardown);

  const SequenceInput& m_input;
  ModelBuilder& m_model;
  SecretMask& m_mask;
  Console& m_console;
  std::vector<uint32_t> m_commands;
  std::unique_ptr<FileChangeTracker> m_fileChanges;  // made at the first command step
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_teardownStop{false};
  mutable std::mutex m_stopMutex;
  // Under m_stopMutex.
  std::string m_stopReason;
  std::string m_teardownStopReason;
  enum class Running { None, Step, TeardownStep } m_running = Running::None;
  bool m_inTeardown = false;
};

// "step 2: ExternalDeviceSessionConnectCommand "connect" passed; status "..."; error """, with "step 9
// (teardown)" for a teardown step, and a mark on a step that did not end as expected or was interrupted.
std::string FormatStepLine(const StepOutcome& o);

// What a step that did not end as expected did instead: its error text, else its status, else "failed";
// "passed, but it was expected to fail" for one that passed.
std::string UnexpectedText(const StepOutcome& o);

// The closing list of the steps that ran and did not end as expected: a heading, then one line per step
// ("  step 3 ExternalDeviceCustom3Command "routes": ERROR"); none when every step did.
std::vector<std::string> FormatUnexpectedSteps(const std::vector<StepOutcome>& outcomes);

}  // namespace edc_host
