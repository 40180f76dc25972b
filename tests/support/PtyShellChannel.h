#pragma once
// A real shell on a pseudo-terminal as a device's command line: the agent's tests run test cases against
// it as against a device over SSH (echo, prompts, line discipline and all). The shell is a child of the
// test and ends with the channel, with what it started in the foreground.
#include <sys/types.h>

#include <string>

#include "Channel.h"

namespace edc_test_support {

class PtyShellChannel : public vantor_agent::Channel {
 public:
  // An interactive /bin/sh with PS1 = `prompt`; or, with a `script`, /bin/sh -c `script` (which may exec
  // an interactive shell later: PS1 is set for it too).
  explicit PtyShellChannel(const std::string& prompt = "pty$ ", const std::string& script = std::string());
  ~PtyShellChannel() override;
  PtyShellChannel(const PtyShellChannel&) = delete;
  PtyShellChannel& operator=(const PtyShellChannel&) = delete;

  void write(const std::string& bytes, vantor_agent::Clock::time_point deadline) override;
  std::string read(vantor_agent::Clock::time_point deadline) override;
  std::string lineEnd() const override { return "\n"; }
  void close() noexcept override;

  // What was written to the shell, all of it: the tests look for what must not have been sent.
  const std::string& written() const { return m_written; }

 private:
  int m_fd = -1;
  pid_t m_pid = -1;
  std::string m_written;
};

}  // namespace edc_test_support
