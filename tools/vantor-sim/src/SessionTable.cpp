/*
 * Keeps the declared sessions by handle and fills them from configuration requests. Lookups give
 * null for an unknown handle, and notOpenText accepts that null to word the refusal. Snapshots are
 * copies without user name or passwords, so they can be held after the table changes.
 */
#include "vantor_sim/SessionTable.h"

namespace vantor_sim {

std::string SessionEntry::portName(uint32_t portId) const {
  for (const auto& p : ports) {
    if (p.first == portId) return p.second;
  }
  return std::string();
}

SessionEntry* SessionTable::find(uint32_t id) {
  auto it = m_sessions.find(id);
  return it == m_sessions.end() ? nullptr : &it->second;
}

const SessionEntry* SessionTable::find(uint32_t id) const {
  auto it = m_sessions.find(id);
  return it == m_sessions.end() ? nullptr : &it->second;
}

// Creates the entry or reuses the one under this handle. A member missing from m becomes empty or
// 0, while open and ports keep their values.
SessionEntry& SessionTable::configure(uint32_t id, const SimMessage& m) {
  SessionEntry& s = m_sessions[id];
  s.name = m.text("SessionName");
  s.profile = m.text("SessionProfile");
  s.startFile = m.text("StartSessionTestCaseFile");
  s.stopFile = m.text("StopSessionTestCaseFile");
  s.host = m.text("HostName");
  s.privilegedPassword = m.text("PrivilegedPassword");
  const SimValue* config = m.find("SessionConfig");
  // A missing SessionConfig, a missing field and a signed value all read as 0.
  auto number = [config](const char* name) -> uint64_t {
    const SimValue* v = config ? config->field(name) : nullptr;
    return v && v->isUnsigned() ? v->u : 0;
  };
  auto text = [config](const char* name) {
    const SimValue* v = config ? config->field(name) : nullptr;
    return v && v->type == VType::Text ? v->s : std::string();
  };
  s.type = static_cast<uint8_t>(number("SessionType"));
  s.port = static_cast<uint16_t>(number("Port"));
  s.userName = text("UserName");
  s.password = text("Password");
  s.sshAuthentication = static_cast<uint8_t>(number("SshAuthentication"));
  return s;
}

std::vector<SessionInfo> SessionTable::snapshot() const {
  std::vector<SessionInfo> out;
  for (const auto& [id, s] : m_sessions)
    out.push_back(SessionInfo{id, s.name, s.profile, s.host, s.startFile, s.stopFile, s.type, s.open, s.ports});
  return out;
}

// For id 7, an entry named lab gives "session lab (handle 7) is not open"; null gives "unknown
// session (handle 7) is not open".
std::string SessionTable::notOpenText(uint32_t id, const SessionEntry* s) {
  std::string who = s ? "session " : "unknown session ";
  if (s && !s->name.empty()) who += s->name + " ";
  return who + "(handle " + std::to_string(id) + ") is not open";
}

// Counts only the elements u32List and textList accept, so one of the wrong type can cause a
// mismatch.
std::string SessionTable::portListMismatch(const SimMessage& m) {
  const std::size_t ids = m.u32List("PortIdList").size(), names = m.textList("PortList").size();
  if (ids == names) return std::string();
  return "PortIdList has " + std::to_string(ids) + " entries but PortList has " + std::to_string(names);
}

}  // namespace vantor_sim
