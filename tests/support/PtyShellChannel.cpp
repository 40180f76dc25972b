/*
 * Runs /bin/sh on a pseudo-terminal and passes bytes to and from it under deadlines. The
 * constructor forks the shell and keeps the terminal's master side, set non-blocking; writing and
 * reading both try the descriptor first and poll only when it is not ready. Running out of time is
 * an exception for a write but an empty string for a read. Closing ends and reaps the shell, and
 * later transfers throw.
 */
#include "support/PtyShellChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace edc_test_support {

using vantor_agent::ChannelError;
using vantor_agent::Clock;

namespace {

// duration_cast drops the fraction, so 1 is added: with 0.4 ms left poll waits 1 ms instead of
// spinning on 0. A deadline well past gives 0, a single look; the one-hour cap keeps the value
// within int.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left + 1, 0, 60 * 60 * 1000));
}

}  // namespace

PtyShellChannel::PtyShellChannel(const std::string& prompt, const std::string& script) {
  // Everything the child needs is made before the fork: after it, only exec.
  const std::vector<std::string> env = {"PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                                        "TERM=dumb", "LC_ALL=C", "HOME=/tmp", "PS1=" + prompt};
  std::vector<char*> envp;
  for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  std::vector<char*> argv = {const_cast<char*>("sh")};
  if (script.empty()) {
    argv.push_back(const_cast<char*>("-i"));
  } else {
    argv.push_back(const_cast<char*>("-c"));
    argv.push_back(const_cast<char*>(script.c_str()));
  }
  argv.push_back(nullptr);
  struct winsize size {};
  size.ws_row = 50;
  size.ws_col = 200;
  m_pid = forkpty(&m_fd, nullptr, nullptr, &size);
  if (m_pid < 0) throw ChannelError(std::string("forkpty: ") + std::strerror(errno));
  if (m_pid == 0) {
    execve("/bin/sh", argv.data(), envp.data());
    // _exit skips the exit handlers and the unflushed stdio buffers copied from the test process.
    _exit(127);
  }
  fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
}

PtyShellChannel::~PtyShellChannel() { close(); }

void PtyShellChannel::write(const std::string& bytes, Clock::time_point deadline) {
  if (m_fd < 0) throw ChannelError("connection closed");
  // Recorded before sending, so the bytes of a write that fails part-way are in here too.
  m_written += bytes;
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR)
      throw ChannelError(std::string("write: ") + std::strerror(errno));
    // Reached on a full terminal buffer or a signal; an interrupted poll gives -1, and the loop
    // tries again.
    pollfd p{m_fd, POLLOUT, 0};
    if (poll(&p, 1, MillisecondsUntil(deadline)) == 0) throw ChannelError("the device took no input in time");
  }
}

std::string PtyShellChannel::read(Clock::time_point deadline) {
  if (m_fd < 0) throw ChannelError("connection closed");
  while (true) {
    char buffer[64 * 1024];
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
    // Linux gives EIO on the master once the last holder of the other side has gone.
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) throw ChannelError("connection closed by the device");
    pollfd p{m_fd, POLLIN, 0};
    const int ready = poll(&p, 1, MillisecondsUntil(deadline));
    if (ready == 0 || (ready < 0 && errno != EINTR)) return std::string();
  }
}

void PtyShellChannel::close() noexcept {
  if (m_fd >= 0) {
    ::close(m_fd);  // the shell's session hangs up: its foreground jobs go with it
    m_fd = -1;
  }
  if (m_pid > 0) {
    // The hang-up can be ignored, SIGKILL cannot, so the waitpid below does not wait on a shell
    // that stays.
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }
}

}  // namespace edc_test_support
