#pragma once
// One session's hold on its device: the open connection (SSH or telnet, logged in) and the running of test
// cases on it. Owned and used by the session's worker thread only.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Channel.h"
#include "vantor_sim/SessionTable.h"

namespace vantor_agent {

// A placeholder's value; a secret is never shown in any text that leaves the agent.
struct Value {
  std::string text;
  bool secret = false;
};
using Values = std::map<std::string, Value>;

struct PortCounters {
  std::string port;
  int64_t tx = 0, rx = 0;
};

struct RunResult {
  bool ok = false;
  std::string error;  // why not ok; never empty then
  std::vector<std::string> columns;
  std::vector<std::pair<std::string, std::string>> ports;  // name, status
  std::vector<PortCounters> counters;
};

class DeviceLink {
 public:
  virtual ~DeviceLink() = default;
  // Connects and logs in as the session says; throws ChannelError with the cause.
  virtual void open(const vantor_sim::SessionEntry& session, Clock::time_point deadline) = 0;
  virtual bool isOpen() const = 0;
  // Runs one test case file on the open connection; every wait ends by the deadline. A lost connection
  // closes the link and is told in the result.
  virtual RunResult run(const std::string& testCaseFile, const Values& values, Clock::time_point deadline) = 0;
  virtual void close() noexcept = 0;
};

}  // namespace vantor_agent
