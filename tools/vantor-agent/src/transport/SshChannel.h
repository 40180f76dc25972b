#pragma once
// A shell on a device over SSH-2 (libssh): the host key checked against the agent's known-hosts file,
// then password or public-key login, then a shell on a pseudo-terminal.
// libssh runs non-blocking under our own waits, so every step ends at its deadline. Each channel has a
// libssh session of its own, so channels in different threads never share libssh state.
#include <memory>

#include "Channel.h"
#include "transport/Connect.h"

struct ssh_session_struct;
struct ssh_channel_struct;

namespace vantor_agent {

class SshChannel final : public Channel {
 public:
  // Throws ChannelError: the connect's classified failures, an unknown or changed host key, a refused
  // login (naming the methods the server offers), a time-out naming the step.
  static std::unique_ptr<Channel> open(const Target& target, const ConnectOptions& options,
                                       Clock::time_point deadline);
  ~SshChannel() override;

  void write(const std::string& bytes, Clock::time_point deadline) override;
  std::string read(Clock::time_point deadline) override;
  std::string lineEnd() const override { return "\n"; }
  void close() noexcept override;

 private:
  SshChannel(ssh_session_struct* session, ssh_channel_struct* channel);
  // Waits for the socket until there is something for libssh to do, or `until`.
  void await(Clock::time_point until);
  [[noreturn]] void closedByDevice();

  ssh_session_struct* m_session;
  ssh_channel_struct* m_channel;
};

}  // namespace vantor_agent
