#pragma once
// The device link the agent runs: a transport's channel (SSH or telnet, by the session's type), logged in,
// with the test-case runner on top.
#include <memory>
#include <string>
#include <vector>

#include "DeviceLink.h"

namespace vantor_agent {

struct LinkOptions {
  std::string knownHosts;          // the agent's known-hosts file
  bool acceptNewHostKeys = false;  // record the key of a host seen for the first time
  std::vector<std::string> keyFiles;
};

std::unique_ptr<DeviceLink> MakeTransportLink(const LinkOptions& options);

// The session a replay file names on its testCase element (session="NAME"), empty when none; throws with a
// clear reason when the file cannot be read.
std::string ReplaySessionOf(const std::string& file);

// Makes the agent's folder (mode 0700) so the known-hosts file can be written there.
void PrepareHome(const std::string& home, const std::string& knownHosts);

}  // namespace vantor_agent
