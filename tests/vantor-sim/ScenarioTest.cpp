// Scenario files: rule matching and the errors of bad files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "vantor_sim/Scenario.h"

namespace vantor_sim {
namespace {

// A rule matches when every pattern it gives matches; a pattern it leaves out accepts anything.
// The third rule names only a session and so applies to any request.
TEST(ScenarioTest, FirstMatchingRuleWinsOverRequestSessionAndTestCase) {
  Scenario s = Scenario::FromText(R"(
notifyIntervalMs: 50
rules:
  - request: Dut_1.CustomizedCommand
    session: "lab-*"
    testCase: "*/custom1.vxtc"
    Return: false
    ErrorInfo: first
  - request: "Dut_1.Custom*"
    ErrorInfo: second
  - session: other
    ErrorInfo: third
)");
  ASSERT_EQ(s.rules.size(), 3u);
  EXPECT_EQ(s.notifyIntervalMs, 50u);
  EXPECT_EQ(s.rules[0].line, 4);

  // The first case fits two rules and takes the upper one, and its "*" spans the slash inside
  // "/t/DemoDUT". The second fails the first rule on the file, the third on the session; both fall
  // to "Dut_1.Custom*". A Reset fits only the session rule, and with session "lab-7" it fits
  // nothing.
  struct Case {
    const char* request;
    const char* session;
    const char* testCase;
    const char* expected;  // ErrorInfo of the matching rule, or null for none
  } cases[] = {
      {"Dut_1.CustomizedCommand", "lab-7", "/t/DemoDUT/custom1.vxtc", "first"},
      {"Dut_1.CustomizedCommand", "lab-7", "/t/DemoDUT/custom2.vxtc", "second"},
      {"Dut_1.CustomizedCommand", "bench", "/t/DemoDUT/custom1.vxtc", "second"},
      {"Dut_1.Reset", "other", "", "third"},
      {"Dut_1.Reset", "lab-7", "", nullptr},
  };
  for (const Case& c : cases) {
    const Rule* r = s.match(c.request, c.session, c.testCase);
    SCOPED_TRACE(std::string(c.request) + " " + c.session + " " + c.testCase);
    // match() returns null when no rule fits, so this case must be told apart before `r` is used.
    if (!c.expected) {
      EXPECT_EQ(r, nullptr);
    } else {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->errorInfo, c.expected);
    }
  }
  EXPECT_EQ(s.rules[0].returnValue, false);
}

// Fields that would hardly be used together, such as noReply and a Result, stand in one rule here:
// reading stores each of them and does not weigh them against each other.
TEST(ScenarioTest, ReadsEveryField) {
  Scenario s = Scenario::FromText(R"(
rules:
  - request: Dut_1.RunRecordedFile
    Return: UNKNOWN_ERROR
    ErrNo: INVALID_PARAM
    ColumnCount: 2
    Result: [1.5, up]
    PortList: [a, b]
    PortStatusList: [UP, DOWN]
    PortStatus: {a: DOWN}
    InvalidPorts: [b]
    delayMs: 250
    noReply: yes
    dropConnection: false
    notify: {intervalMs: 20, msgType: 2, ErrNo: NONE, ErrorInfo: x, ColumnCount: 1, Result: [z], CpuCount: 3, NicCount: 0}
)");
  const Rule& r = s.rules.at(0);
  // Return takes two forms. A status text goes to returnStatus and leaves returnValue unset or
  // false; true or false goes to returnValue, as in the test above.
  EXPECT_EQ(r.returnStatus, "UNKNOWN_ERROR");
  EXPECT_FALSE(r.returnValue);
  EXPECT_EQ(r.errNo, "INVALID_PARAM");
  EXPECT_EQ(r.columnCount, 2);
  // Entries are kept as text, so 1.5 stays "1.5" and is not turned into a number.
  EXPECT_EQ(r.result, (std::vector<std::string>{"1.5", "up"}));
  EXPECT_EQ(r.portList, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(r.portStatusList, (std::vector<std::string>{"UP", "DOWN"}));
  EXPECT_EQ(r.portStatus.at("a"), "DOWN");
  EXPECT_EQ(r.invalidPorts, std::vector<std::string>{"b"});
  EXPECT_EQ(r.delayMs, 250u);
  // The scenario says "yes", which counts as true.
  EXPECT_TRUE(r.noReply);
  EXPECT_FALSE(r.dropConnection);
  // The notify block has fields of its own, separate from the rule's fields of the same name: its
  // Result is [z], while the rule's is [1.5, up].
  EXPECT_EQ(r.notify.intervalMs, 20u);
  EXPECT_EQ(r.notify.msgType, 2u);
  EXPECT_EQ(r.notify.cpuCount, 3);
  EXPECT_EQ(r.notify.nicCount, 0);
  EXPECT_EQ(r.notify.result, std::vector<std::string>{"z"});
}

TEST(ScenarioTest, EmptyTextHasNoRules) {
  // Empty text, and "rules:" with nothing after it, are valid and give no rules. "rules: 5" is an
  // error, as the next test shows.
  EXPECT_TRUE(Scenario::FromText("").rules.empty());
  EXPECT_TRUE(Scenario::FromText("rules:\n").rules.empty());
}

// Checks the full text of each error, since it is what the user of a scenario file sees: name,
// line, column, path to the field, problem. A bad value is reported at the value's column, an
// unknown field at the column of its key. In "  - ColumnCount: 70000" the value starts at column
// 18, and in "  - delay: 5" the key starts at column 5.
TEST(ScenarioTest, BadScenarioNamesFileLineAndProblem) {
  struct Case {
    const char* yaml;
    const char* expected;
  } cases[] = {
      {"rules:\n  - request: [a\n", "s.yaml:3:1: end of sequence flow not found"},
      {"rules:\n  - delayMs: soon\n",
       "s.yaml:2:14: rules[0].delayMs: expected a non-negative integer, got \"soon\""},
      {"rules:\n  - delayMs: -5\n",
       "s.yaml:2:14: rules[0].delayMs: expected a non-negative integer, got \"-5\""},
      {"rules:\n  - ColumnCount: 70000\n",
       "s.yaml:2:18: rules[0].ColumnCount: value 70000 is out of range (at most 65535)"},
      {"rules:\n  - delay: 5\n", "s.yaml:2:5: rules[0]: unknown field \"delay\""},
      {"rules:\n  - wireFault: noise\n",
       "s.yaml:2:16: rules[0].wireFault: unknown wire fault \"noise\" (known: garbage, truncatedFrame, "
       "oversizeLength, wrongType, duplicateReply, unknownReply, notificationFlood)"},
      {"rules:\n  - floodCount: 2000000\n",
       "s.yaml:2:17: rules[0].floodCount: value 2000000 is out of range (at most 1000000)"},
      {"rules:\n  - Return: flase\n",
       "s.yaml:2:13: rules[0].Return: expected true, false or a status text (NONE, SESSION_NOT_OPEN, "
       "INVALID_PARAM, UNKNOWN_ERROR), got \"flase\""},
      {"rules:\n  - noReply: maybe\n",
       "s.yaml:2:14: rules[0].noReply: expected true or false, got \"maybe\""},
      {"rules:\n  - Result: 3\n", "s.yaml:2:13: rules[0].Result: expected a list"},
      {"rules:\n  - notify: {intervalMs: x}\n",
       "s.yaml:2:26: rules[0].notify.intervalMs: expected a non-negative integer, got \"x\""},
      {"rules: 5\n", "s.yaml:1:8: scenario.rules: expected a list of rules"},
      {"- a\n- b\n", "s.yaml:1:1: scenario: expected a mapping"},
      {"rules:\n  - request: [x]\n", "s.yaml:2:14: rules[0].request: expected a text"},
      {"rules:\n  - notify: {msgType: 7}\n",
       "s.yaml:2:23: rules[0].notify.msgType: expected 0 (data) or 2 (error report)"},
      {"rules:\n  - transfer: scp\n",
       "s.yaml:2:15: rules[0].transfer: expected tftp, ftp or none, got \"scp\""},
  };
  for (const Case& c : cases) {
    // The scenario text is shown with a failure, as the cases have no names.
    SCOPED_TRACE(c.yaml);
    try {
      // The second argument only names the source in messages; no such file is read.
      Scenario::FromText(c.yaml, "s.yaml");
      ADD_FAILURE() << "no error";
    } catch (const ScenarioError& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
  }
}

// Covers three failures in turn: a file with bad content, a missing file and a folder. Each
// message starts with the path as it was given.
TEST(ScenarioTest, FileErrorsNameTheFile) {
  const std::string path = testing::TempDir() + "vantor_sim_bad_scenario.yaml";
  {
    // The stream is closed at the end of this block, so the text is on disk before FromFile()
    // reads it.
    std::ofstream out(path);
    out << "rules:\n  - noReply: 3\n";
  }
  try {
    Scenario::FromFile(path);
    ADD_FAILURE() << "no error";
  } catch (const ScenarioError& e) {
    EXPECT_EQ(std::string(e.what()), path + ":2:14: rules[0].noReply: expected true or false, got \"3\"");
  }
  // With the file removed, the same path now serves as the missing file.
  std::remove(path.c_str());
  try {
    Scenario::FromFile(path);
    ADD_FAILURE() << "no error";
  } catch (const ScenarioError& e) {
    EXPECT_EQ(std::string(e.what()), path + ": cannot open scenario file: No such file or directory");
  }
  // On Linux a folder can be opened for reading, and only the read itself fails. The expected text
  // therefore says "cannot read", not "cannot open"; without a check after reading, a folder would
  // pass as an empty scenario.
  const std::string folder = testing::TempDir();
  try {
    Scenario::FromFile(folder);
    ADD_FAILURE() << "a folder read as a scenario";
  } catch (const ScenarioError& e) {
    EXPECT_EQ(std::string(e.what()), folder + ": cannot read scenario file: Is a directory");
  }
}

}  // namespace
}  // namespace vantor_sim
