#pragma once
// The sessions a Device Vantor was told of: what ConfigSession and ConfigPorts declared, and whether each is
// open. Shared by the simulator's answers and the agent's; not thread-safe: its owner serialises the calls.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vantor_sim/SessionInfo.h"
#include "vantor_sim/SimMessage.h"

namespace vantor_sim {

struct SessionEntry {
  std::string name, profile, startFile, stopFile, host;
  uint8_t type = 0;  // SessionConfig.SessionType: 0 telnet, 1 SSH, 2 VMware, 3 dummy
  bool open = false;
  std::vector<std::pair<uint32_t, std::string>> ports;  // id, name; as declared by ConfigPorts
  // The rest of SessionConfig, for a back end that logs in to the device. Secrets stay in memory only.
  uint16_t port = 0;
  std::string userName, password, privilegedPassword;
  uint8_t sshAuthentication = 0;

  std::string portName(uint32_t portId) const;  // empty when not declared
};

class SessionTable {
 public:
  SessionEntry* find(uint32_t id);
  const SessionEntry* find(uint32_t id) const;
  // Takes a ConfigSession request; a re-configured session keeps its ports and open state.
  SessionEntry& configure(uint32_t id, const SimMessage& configSession);
  SessionEntry& at(uint32_t id) { return m_sessions[id]; }  // created when unknown
  void erase(uint32_t id) { m_sessions.erase(id); }
  std::vector<SessionInfo> snapshot() const;

  // "session NAME (handle H) is not open", or "unknown session (handle H) ..." for one never declared.
  static std::string notOpenText(uint32_t id, const SessionEntry* s);
  // Why ConfigPorts' two lists cannot be paired; empty when they can.
  static std::string portListMismatch(const SimMessage& configPorts);

 private:
  std::map<uint32_t, SessionEntry> m_sessions;
};

}  // namespace vantor_sim
