#pragma once
// One session's hold on its device: the open connection (SSH or telnet, logged in) and the running of test
// cases on it. Owned and used by the session's worker thread only.
#include <cstdint>
#include <string>

#include "Channel.h"
#include "testcase/Runner.h"
#include "vantor_sim/SessionTable.h"

namespace vantor_agent {

inline RunResult Failed(std::string why) {
  RunResult r;
  r.error = std::move(why);
  return r;
}

class DeviceLink {
 public:
  virtual ~DeviceLink() = default;
  // Connects and logs in as the session says; throws ChannelError with the cause.
  virtual void open(const vantor_sim::SessionEntry& session, Clock::time_point deadline) = 0;
  virtual bool isOpen() const = 0;
  // Runs one test case file on the open connection; every wait ends by the deadline. A lost connection
  // closes the link and is told in the result.
  virtual RunResult run(const std::string& testCaseFile, const Values& values, Clock::time_point deadline) = 0;
  // Whether the file's steps name the placeholder; a file that cannot be read says so when it is run.
  virtual bool names(const std::string& testCaseFile, const std::string& placeholder) const = 0;
  virtual void close() noexcept = 0;
};

}  // namespace vantor_agent
