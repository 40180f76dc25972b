#include "ExitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <cstdlib>
#include <thread>

#include "kelhost/ProcessExit.h"

namespace edc_host {
namespace {

int g_signalPipe[2] = {-1, -1};

// Only what is safe in a handler: the watcher does the work.
void OnSignal(int number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
  errno = saved;
}

void WatchSignals() {
  unsigned char number = 0;
  for (;;) {
    const ssize_t n = ::read(g_signalPipe[0], &number, 1);
    if (n == 1) break;
    if (n < 0 && errno == EINTR) continue;
    return;
  }
  kel::framework::CProcessExit::RunHandlers();
  ::signal(number, SIG_DFL);
  ::kill(::getpid(), number);
  std::_Exit(128 + number);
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

}  // namespace edc_host
