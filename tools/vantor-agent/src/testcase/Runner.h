#pragma once
// Runs a test case on a device's terminal and says what it found: the result columns, ports and counters,
// or why it failed. Also the telnet login dialogue, which goes through the same prompts. Nothing that
// leaves here (error texts, columns, port names, notes, log lines) carries a secret: every occurrence of
// each secret value is masked as "***". One thread uses a runner, like its terminal.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testcase/PromptSet.h"
#include "testcase/Terminal.h"
#include "testcase/TestCase.h"

namespace vantor_agent {

// A placeholder's value from the request or the agent's settings. Password and PrivilegedPassword are
// secrets whatever `secret` says.
struct Value {
  std::string text;
  bool secret = false;
};
using Values = std::map<std::string, Value>;

constexpr std::chrono::seconds kDefaultWaitTime{30};
constexpr std::chrono::seconds kDefaultStepTimeout{10};

struct Bounds {
  std::chrono::seconds waitTime{0};  // the request's WaitTime, for the whole test case; 0: kDefaultWaitTime
  std::chrono::seconds stepTimeout = kDefaultStepTimeout;   // a step without timeout="..."
  std::size_t outputLimit = Terminal::kDefaultOutputLimit;  // per step
  // When set, the whole test case also ends by then (the request's own end, a little before its asker stops
  // waiting); waitTime still names the bound in texts.
  Clock::time_point deadline{};
};

struct PortReading {
  std::string name;
  std::string status;  // upper-cased: "UP", "DOWN" or what the device said
};

struct CounterReading {
  std::string port;
  int64_t tx = 0;
  int64_t rx = 0;
};

struct RunResult {
  bool ok = false;
  std::string error;  // when not ok: never empty; names the file and the line
  std::vector<std::string> columns;
  std::vector<PortReading> ports;
  std::vector<CounterReading> counters;
  std::vector<std::string> notes;  // what went well but is worth saying: "... output cut at 1048576 bytes"
};

// One line for the agent's log, secrets already masked.
using LogSink = std::function<void(const std::string& line)>;

class Runner {
 public:
  // `terminal` must outlive the runner.
  Runner(Terminal& terminal, PromptSet prompts, LogSink log = nullptr);

  // Checks the whole test case against `values` first (every placeholder of a step that runs has a value
  // without control characters; a step that waits for a prompt has prompts), so nothing is sent for a
  // test case that cannot run; then runs its steps in order and stops at the first that fails.
  RunResult run(const TestCase& testCase, const Values& values, const Bounds& bounds);

 private:
  Terminal& m_terminal;
  PromptSet m_prompts;
  LogSink m_log;
};

// The telnet login: waits for the login prompt, sends the user name, waits for the password prompt (a
// command prompt instead: no password needed), sends the password, then waits for a command prompt.
// The device asking for the login or the password again means the login was refused. `error` as in
// RunResult; no columns.
RunResult Login(Terminal& terminal, const std::string& userName, const std::string& password,
                const PromptSet& prompts, const Bounds& bounds, const LogSink& log = nullptr);

}  // namespace vantor_agent
