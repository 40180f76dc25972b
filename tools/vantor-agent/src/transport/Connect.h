#pragma once
// Opens the channel of a session by its session type: 0 telnet, 1 SSH.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Channel.h"

namespace vantor_agent {

// What the agent decides for every SSH connection, beside the session's own settings.
struct ConnectOptions {
  // The agent's known-hosts file (OpenSSH format); the only one consulted. Required for SSH.
  std::string knownHostsPath;
  // A host whose key is not in the file yet is recorded there instead of refused. A changed key is
  // refused all the same.
  bool acceptNewHostKeys = false;
  // Private key files for public-key login, tried in order; no other key (~/.ssh, an agent) is used.
  std::vector<std::string> keyFiles;
};

// Connects and logs in (SSH) or connects and negotiates (telnet; the login dialogue is the caller's)
// before `deadline`. Throws ChannelError with the cause; the caller adds the session's name.
std::unique_ptr<Channel> OpenChannel(uint8_t sessionType, const Target& target, const ConnectOptions& options,
                                     Clock::time_point deadline);

}  // namespace vantor_agent
