#pragma once
// How the shell ends on SIGINT, SIGTERM and SIGHUP. The handler only writes the signal's number into a pipe;
// a thread of its own does the rest, so nothing but that write runs in the handler.
//
// While a run is open (RunSignals), the first signal ends the run whole rather than the process: the host's
// interrupt ends every wait under way (CHostInterrupt), the run's stop handler skips the steps left and runs
// the teardown, and the shell disconnects the open sessions and writes its outputs before it exits with
// 128 + the signal (130, 143, 129). That shutdown is bounded: kShutdownBound after the signal the cut
// handler skips what is left of the teardown and the interrupt is set again, so that whatever still waits
// ends and the outputs are written; a process still there kHardStop after the signal ends as on a second
// signal. A second signal ends the process at once, once the process-exit handlers ran (no stop block, no
// temporary file or folder stays), naming on stderr what was left undone. Outside an open run a signal
// ends the process that way at once.
#include <chrono>
#include <functional>
#include <string>

namespace edc_host {

constexpr std::chrono::seconds kShutdownBound{15};
constexpr std::chrono::seconds kHardStop{25};

// Installed once by main, before anything else runs.
void InstallExitSignals();

// The number of the first signal taken; 0 while none came.
int TakenSignal();
// "SIGINT", "SIGTERM", "SIGHUP".
std::string SignalName(int number);
// True once the shutdown passed kShutdownBound.
bool PastShutdownBound();
// Whole seconds (rounded up) until the bound after a signal, 0 once past it; -1 while no signal came.
int SecondsToShutdownBound();

// A run open for its scope. Thread-safe.
class RunSignals {
 public:
  using Handler = std::function<void(const std::string& reason)>;

  RunSignals();
  ~RunSignals();  // also forgets the handlers
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;

  // `stop` hears the first signal, `cut` the bound, each once and on the signal thread; set when the run
  // can be stopped, and a signal or bound already past is told at once, on the calling thread. Empty
  // handlers forget them: once that returns, neither is running.
  void SetHandlers(Handler stop, Handler cut);

  // What the shutdown has still to do ("teardown step 5", "disconnect", "outputs"), for the message of a
  // second signal; listed in the order first marked.
  static void Undone(const std::string& what);
  static void Done(const std::string& what);
};

}  // namespace edc_host
