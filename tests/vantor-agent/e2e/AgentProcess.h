#pragma once
// The built vantor-agent as a child of the test: on a free loopback port, with a known-hosts file and a
// folder of the test's own, telling the devices where the host's file servers listen, recording what it
// receives. Owned by one test; stopped when it goes.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace agent_e2e {

class AgentProcess {
 public:
  struct Options {
    std::string folder;      // the agent's log, port file, recording and home go here
    std::string knownHosts;  // the host keys it trusts
    std::string fileServerHost;
    uint16_t tftpPort = 0;
    uint16_t ftpPort = 0;
  };

  // Starts it and waits (bounded) until it says its port; a failure is a test failure and Port() is 0.
  explicit AgentProcess(const Options& options);
  ~AgentProcess();
  AgentProcess(const AgentProcess&) = delete;
  AgentProcess& operator=(const AgentProcess&) = delete;

  uint16_t Port() const { return m_port; }
  std::string Endpoint() const { return "127.0.0.1:" + std::to_string(m_port); }
  bool Running() const;
  // SIGTERM, then SIGKILL after 10 s; the exit status, -1 when it was killed or did not start. Once.
  int Stop();

  std::string Log() const;
  std::string Recording() const;

 private:
  std::string m_folder;
  pid_t m_pid = -1;
  uint16_t m_port = 0;
  int m_status = -1;
};

}  // namespace agent_e2e
