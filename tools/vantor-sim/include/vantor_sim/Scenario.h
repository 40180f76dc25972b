#pragma once
// A scenario decides how the simulated Device Vantor answers: an ordered list of rules, each matched by
// request name, session name and test-case file (fnmatch globs), first match wins. A Scenario is a plain
// value: it is read once and then only looked at, so one instance may be shared between threads.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantor_sim {

// Thrown for an unreadable or malformed scenario; the text names the file, the line and the problem.
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a subscription's notifications carry and how often they come.
struct NotifySettings {
  std::optional<uint32_t> intervalMs;  // replaces the asyncNotifierIntervalMsec of the request
  std::optional<uint32_t> msgType;     // 2 sends error reports instead of data
  std::optional<std::string> errNo;
  std::optional<std::string> errorInfo;
  std::optional<uint16_t> columnCount;
  std::optional<std::vector<std::string>> result;
  std::optional<uint16_t> cpuCount;  // per port, VMware only
  std::optional<uint16_t> nicCount;
};

// What a faulty peer puts on the wire in place of the reply (see docs/vantor-sim.md).
enum class WireFault {
  Garbage,            // a frame whose body is not msgpack
  TruncatedFrame,     // the first half of the reply frame, then the connection closes
  OversizeLength,     // a length header far over the frame limit
  WrongType,          // the reply with Return (or ErrNo) as a number
  DuplicateReply,     // the reply twice
  UnknownReply,       // a reply to a request never sent, then the real one
  NotificationFlood,  // floodCount notifications nobody asked for, then the reply
};

// The scenario name of a fault ("garbage", "truncatedFrame", ...).
const char* wireFaultName(WireFault fault);

struct Rule {
  // Patterns; an absent pattern matches anything.
  std::optional<std::string> request;
  std::optional<std::string> session;
  std::optional<std::string> testCase;

  // Reply settings; absent ones keep the simulator's own answer.
  std::optional<bool> returnValue;          // bool Return
  std::optional<std::string> returnStatus;  // Return given as a status text (RunRecordedFile)
  std::optional<std::string> errNo;
  std::optional<std::string> errorInfo;
  std::optional<uint16_t> columnCount;
  std::optional<std::vector<std::string>> result;
  std::optional<std::vector<std::string>> portList;
  std::optional<std::vector<std::string>> portStatusList;
  std::map<std::string, std::string> portStatus;  // status by port name
  std::vector<std::string> invalidPorts;          // port names rejected by ConfigPorts
  std::optional<std::string> transfer;            // LoadConfig/WriteConfig: "tftp" (default), "ftp" or "none"
  uint32_t delayMs = 0;
  bool noReply = false;
  bool dropConnection = false;
  std::optional<WireFault> wireFault;
  uint32_t floodCount = 1000;  // notifications of a notificationFlood
  NotifySettings notify;

  int line = 0;  // where the rule starts in its file, 1-based
};

class Scenario {
 public:
  // Both throw ScenarioError. `sourceName` is the name used in error texts.
  static Scenario FromFile(const std::string& path);
  static Scenario FromText(const std::string& yaml, const std::string& sourceName = "<scenario>");

  // The first rule matching all three values, or null.
  const Rule* match(const std::string& request, const std::string& session,
                    const std::string& testCase) const;

  std::optional<uint32_t> notifyIntervalMs;  // replaces every subscription's interval unless its rule says
  std::vector<Rule> rules;
};

}  // namespace vantor_sim
