#pragma once
// A snapshot of one session as the simulator knows it, for tests that look inside.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantor_sim {

struct SessionInfo {
  uint32_t id = 0;
  std::string name;
  std::string profile;
  std::string host;
  std::string startFile;
  std::string stopFile;
  uint8_t type = 0;  // SessionConfig.SessionType: 0 telnet, 1 SSH, 2 VMware, 3 dummy
  bool open = false;
  std::vector<std::pair<uint32_t, std::string>> ports;  // port handle and name, as declared
};

}  // namespace vantor_sim
