#include "ExitSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kelhost/HostInterrupt.h"
#include "kelhost/ProcessExit.h"

namespace edc_host {
namespace {

using Clock = std::chrono::steady_clock;

int g_signalPipe[2] = {-1, -1};
std::atomic<int> g_first{0};
std::atomic<Clock::rep> g_firstAt{0};
std::atomic<bool> g_pastBound{false};

// The open run: how many scopes, its handlers and what is left to do. The signal thread calls the handlers
// with the lock held, so that SetHandlers can wait for a call under way.
struct RunState {
  std::mutex mutex;
  int open = 0;
  RunSignals::Handler stop;
  RunSignals::Handler cut;
  std::vector<std::string> undone;
};

// Never destroyed: the signal thread may use it while the main thread ends.
RunState& State() {
  static auto* state = new RunState;
  return *state;
}

// Only what is safe in a handler: the watcher does the work.
void OnSignal(int number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
  errno = saved;
}

// The next signal's number; 0 when `deadline` passes first (none: wait for ever). A pipe that fails
// (it cannot, short of a fault) tells no more signals: 0 at the deadline, -1 without one.
int NextSignal(const Clock::time_point* deadline) {
  for (;;) {
    int timeout = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) return 0;
      timeout = static_cast<int>(std::min<long long>(left, 60000));
    }
    pollfd p{};
    p.fd = g_signalPipe[0];
    p.events = POLLIN;
    const int ready = ::poll(&p, 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;
    unsigned char number = 0;
    const ssize_t n = ready < 0 ? -1 : ::read(g_signalPipe[0], &number, 1);
    if (n == 1) return number;
    if (n < 0 && errno == EINTR) continue;
    if (!deadline) return -1;
    std::this_thread::sleep_until(*deadline);
    return 0;
  }
}

void WriteErr(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string UndoneText() {
  RunState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::string text;
  for (const std::string& what : s.undone) text += (text.empty() ? "" : ", ") + what;
  return text;
}

std::string StopReason(int first) { return SignalName(first) + " received"; }

std::string BoundReason() {
  return "the shutdown passed its bound of " + std::to_string(kShutdownBound.count()) + " s";
}

// Ends the process now, by the first signal's status, once the exit handlers ran; `why` empty: silently.
[[noreturn]] void EndNow(int first, const std::string& why) {
  const std::string undone = why.empty() ? std::string() : UndoneText();
  kel::framework::CProcessExit::RunHandlers();
  if (!why.empty())
    WriteErr("edc-host: " + why + ": ending now" + (undone.empty() ? "" : "; not done: " + undone) + "\n");
  std::_Exit(128 + first);
}

void WatchSignals() {
  const int first = NextSignal(nullptr);
  if (first <= 0) return;
  const Clock::time_point at = Clock::now();
  g_firstAt.store(at.time_since_epoch().count());
  g_first.store(first);
  RunState& s = State();
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.open == 0) {
      lock.unlock();
      EndNow(first, std::string());
    }
    WriteErr("edc-host: " + SignalName(first) + ": ending the run: the teardown, the disconnect and the " +
             "outputs follow (at most " + std::to_string(kShutdownBound.count()) +
             " s; a second signal ends at once)\n");
    // The run's handler ends the step under way (the host's interrupt), not the teardown's.
    if (s.stop) s.stop(StopReason(first));
  }
  const Clock::time_point bound = at + kShutdownBound;
  if (NextSignal(&bound) > 0) EndNow(first, "second signal");
  g_pastBound.store(true);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.cut) s.cut(BoundReason());
  }
  // Whatever still waits, in a step or not, ends now.
  kel::framework::CHostInterrupt::Request();
  const Clock::time_point hard = at + kHardStop;
  if (NextSignal(&hard) > 0) EndNow(first, "second signal");
  EndNow(first, "the shutdown took longer than " + std::to_string(kHardStop.count()) + " s");
}

}  // namespace

void InstallExitSignals() {
  if (g_signalPipe[0] >= 0 || ::pipe2(g_signalPipe, O_CLOEXEC) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(number, &action, nullptr);
  std::thread(WatchSignals).detach();
}

int TakenSignal() { return g_first.load(); }

std::string SignalName(int number) {
  switch (number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(number);
  }
}

bool PastShutdownBound() { return g_pastBound.load(); }

int SecondsToShutdownBound() {
  if (TakenSignal() == 0) return -1;
  if (PastShutdownBound()) return 0;
  const Clock::time_point at{Clock::duration(g_firstAt.load())};
  const auto left = std::chrono::ceil<std::chrono::seconds>(at + kShutdownBound - Clock::now()).count();
  return static_cast<int>(std::max<long long>(left, 0));
}

RunSignals::RunSignals() {
  std::lock_guard<std::mutex> lock(State().mutex);
  ++State().open;
}

RunSignals::~RunSignals() {
  std::lock_guard<std::mutex> lock(State().mutex);
  --State().open;
  State().stop = nullptr;
  State().cut = nullptr;
}

void RunSignals::SetHandlers(Handler stop, Handler cut) {
  RunState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.stop = std::move(stop);
  s.cut = std::move(cut);
  // The signal thread has been past these points already.
  if (const int first = TakenSignal(); first && s.stop) s.stop(StopReason(first));
  if (PastShutdownBound() && s.cut) s.cut(BoundReason());
}

void RunSignals::Undone(const std::string& what) {
  std::lock_guard<std::mutex> lock(State().mutex);
  auto& undone = State().undone;
  if (std::find(undone.begin(), undone.end(), what) == undone.end()) undone.push_back(what);
}

void RunSignals::Done(const std::string& what) {
  std::lock_guard<std::mutex> lock(State().mutex);
  auto& undone = State().undone;
  undone.erase(std::remove(undone.begin(), undone.end(), what), undone.end());
}

}  // namespace edc_host
