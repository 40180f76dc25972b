// The run-recorded-file command against the simulated Device Vantor: the paths it makes and sends, its
// validation, the result columns it keeps under the dummy device, and how it makes, reuses and sets up
// that device.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ReplayFixture.h"

namespace edc_replay_test {
namespace {

using Base = kel::configurator::CExternalDeviceCustomCommandBaseResults;
using kel::framework::CScriptable;
using kel::framework::LogLevel;
using kel::framework::ResultChild;

constexpr uint8_t kPassed = 1;
constexpr uint8_t kFailed = 2;
// The relation under which the command's link to its dummy device is looked up. The device's
// parent is the project, so this link is separate from ownership.
constexpr kel::framework::RelationType kCommandConfigMap{0x31000001};

// Works on its own copy, so the caller can still use the forward-slash path as the expected text.
std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

class RunConfigCommand : public ReplayFixture {
 protected:
  void SetUp() override { StartReplayProject(); }

  // Looks up the results object among the device's result children. The device must not be null;
  // the cast gives null for an object of another type.
  CExternalDeviceRunConfigCommandResults* ResultsOf(CExternalDummyDevice* device) {
    return dynamic_cast<CExternalDeviceRunConfigCommandResults*>(
        device->GetObject(CExternalDeviceRunConfigCommandResults::CLASS_ID, ResultChild));
  }
  // Puts the request name in front of the rule. The rule's lines need an indent of four blanks to
  // belong to the same entry, and loading replaces the rules set before.
  std::string Scenario(const std::string& rule) {
    sim.loadScenarioText("rules:\n  - request: Dut_1.RunRecordedFile\n" + rule);
    return rule;
  }
};

TEST_F(RunConfigCommand, PathsAreNormalisedAndTheTestCaseSentRelativeToTheWorkspace) {
  // On a case-sensitive file system "work" and "WORK" are two folders. The workspace is the first
  // and the file lies in the second, so the prefix matches only when case is ignored, while the
  // file itself exists only under the spelling given.
  const std::string work = Folder("work");
  Folder("WORK/tests");
  const std::string inside = File("WORK/tests/a.vxtc");
  const std::string outside = File("other/b.vxtc");
  struct Case {
    const char* name;
    std::string workspace, input;
    std::string workspaceText, testCaseText, testCaseFile;
  };
  // Both cases expect exactly one slash at the end of the workspace: the first is given none and
  // gains one, the second already has it and keeps it. For the first, taking ".../work/" off
  // ".../WORK/tests/a.vxtc" leaves "tests/a.vxtc"; the second has no such prefix, so its full path
  // is sent.
  const Case cases[] = {
      // The prefix is compared without regard to case.
      {"backslashes, case-blind prefix", Backslashed(work), Backslashed(inside), work + "/", inside,
       "tests/a.vxtc"},
      {"a file outside the workspace", work + "/", outside, work + "/", outside, outside},
  };
  for (const Case& c : cases) {
    // The count of one request below is per case, so the previous case's request has to go first.
    sim.clearReceived();
    CExternalDeviceRunConfigCommand* command = Replay(c.workspace, c.input);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetPassFailState(), kPassed) << c.name << ": " << command->GetErrorText();
    EXPECT_EQ(command->GetWorkspaceText(), c.workspaceText) << c.name;
    EXPECT_EQ(command->GetTestCaseText(), c.testCaseText) << c.name;
    const auto sent = sim.received("Dut_1.RunRecordedFile");
    ASSERT_EQ(sent.size(), 1u) << c.name;
    const lynrpc::Message& m = sent[0].message;
    EXPECT_EQ(m.get_member_string(1, "Workspace"), c.workspaceText) << c.name;
    EXPECT_EQ(m.get_member_string(1, "TestCaseFile"), c.testCaseFile) << c.name;
    EXPECT_EQ(m.get_member_uint16(1, "WaitTime"), 20) << c.name;
    CExternalDummyDevice* device = command->GetDummyDevice();
    ASSERT_NE(device, nullptr);
    auto* session = device->GetObject(CExternalDeviceDummySession::CLASS_ID);
    ASSERT_NE(session, nullptr);
    // The request carries the handle of the dummy session, not that of the device or the command.
    EXPECT_EQ(m.get_member_uint32(1, "SessionId"), session->GetObjectHandle());
    ASSERT_NE(ResultsOf(device), nullptr);
    // The results keep the full normalised path, even where the request carried the shortened one.
    EXPECT_EQ(ResultsOf(device)->GetInputFileName(), c.testCaseText);
    EXPECT_EQ(ResultsOf(device)->GetParent(), device);
  }
}

TEST_F(RunConfigCommand, ValidationFailuresWarnAndSendNothing) {
  const std::string work = Folder("work");
  const std::string file = File("work/a.vxtc");
  struct Case {
    std::string workspace, input, warning;
  };
  // Each case breaks one input and leaves the other valid, so the warning can have only one cause.
  // The texts show the path after normalising: the missing folder has gained its closing slash,
  // and the backslashes of the missing file have become forward slashes.
  const Case cases[] = {
      {"", file, "workspace can't be empty"},
      {Data("missing"), file, "workspace " + Data("missing") + "/ is invalid"},
      {work, "", "testcase can't be empty"},
      {work, Backslashed(Data("work/none.vxtc")), "testcase " + Data("work/none.vxtc") + " doesn't exist"},
  };
  for (const Case& c : cases) {
    log.Clear();
    CExternalDeviceRunConfigCommand* command = Replay(c.workspace, c.input);
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(command->IsPassed()) << c.warning;
    const auto line = log.Find(c.warning);
    ASSERT_TRUE(line.has_value()) << c.warning;
    EXPECT_EQ(line->level, LogLevel::Warn);
    EXPECT_EQ(line->logger, "user.Device.configurator");
  }

  // Without a Tcl interpreter the reason GetTclInterp gives is the warning.
  options->SetTclLibPath(Folder("no-tcl"));
  log.Clear();
  CExternalDeviceRunConfigCommand* command = Replay(work, file);
  ASSERT_NE(command, nullptr);
  EXPECT_FALSE(command->IsPassed());
  const auto line = log.FindContaining("TCL_EVAL Run \"source ");
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->level, LogLevel::Warn);
  EXPECT_EQ(line->logger, "user.Device.configurator");

  // The record was not cleared between the runs, so this covers all five of them. Validation must
  // come before the dummy device is made, or a rejected run would leave one in the project.
  EXPECT_TRUE(sim.received().empty());
  EXPECT_TRUE(DummyDevices().empty());
}

TEST_F(RunConfigCommand, ColumnsFollowCountPercentAndTextRules) {
  const std::string work = Folder("work");
  const std::string file = File("work/a.vxtc");
  struct Case {
    const char* rule;
    // Columns 1 to 5 hold numbers and 6 to 10 hold text. A number is written here as text too and
    // converted when compared.
    std::map<int, std::string> expected;  // column -> value; the others keep their sentinel
  };
  // In a numeric column a percentage is divided by 100, so "45%" becomes 0.45 and "12.5%" becomes
  // 0.125. In text column 7 the same "45%" is kept as it stands. Of the twelve results in the last
  // case only the first ten have a column to go to.
  const Case cases[] = {
      // "OK" is no number, so the numeric Column2 keeps its value.
      {"    ColumnCount: 3\n    Result: [\"45%\", \"OK\", \"12.5%\"]\n", {{1, "0.45"}, {3, "0.125"}}},
      {"    ColumnCount: 7\n    Result: [\"1\", \"2\", \"3\", \"4\", \"5\", \"six\", \"45%\"]\n",
       {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "six"}, {7, "45%"}}},
      {"    ColumnCount: 12\n    Result: "
       "[\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\",\"11\",\"12\"]\n",
       {{1, "1"},
        {2, "2"},
        {3, "3"},
        {4, "4"},
        {5, "5"},
        {6, "6"},
        {7, "7"},
        {8, "8"},
        {9, "9"},
        {10, "10"}}},
  };
  // This first run makes the device and its results object, which must exist before the sentinels
  // can be written into it.
  CExternalDeviceRunConfigCommand* command = Replay(work, file);
  ASSERT_NE(command, nullptr);
  ASSERT_EQ(command->GetPassFailState(), kPassed) << command->GetErrorText();
  CExternalDeviceRunConfigCommandResults* results = ResultsOf(command->GetDummyDevice());
  ASSERT_NE(results, nullptr);
  for (const Case& c : cases) {
    for (int col = 1; col <= 10; ++col) {
      // The column properties have consecutive ids, so column 7 is PROP_COLUMN1 + 6.
      const kel::framework::PropId id = Base::PROP_COLUMN1 + col - 1;
      // Every column is reset before each case, so a value left by the case before cannot pass for
      // a new one. The sentinel's type has to fit the column: a double up to 5, a string after
      // that.
      if (col <= 5)
        results->Set(id, -1.0);
      else
        results->Set(id, std::string("sentinel"));
    }
    Scenario(c.rule);
    Rerun(command);
    ASSERT_EQ(command->GetPassFailState(), kPassed) << c.rule << command->GetErrorText();
    // The sentinels are in this object. Had the second run made a new one, the checks below would
    // no longer show which columns were left alone.
    ASSERT_EQ(ResultsOf(command->GetDummyDevice()), results) << c.rule;
    for (int col = 1; col <= 10; ++col) {
      const kel::framework::PropId id = Base::PROP_COLUMN1 + col - 1;
      const auto it = c.expected.find(col);
      if (col <= 5)
        EXPECT_DOUBLE_EQ(results->Get<double>(id), it == c.expected.end() ? -1.0 : std::stod(it->second))
            << c.rule << "Column" << col;
      else
        EXPECT_EQ(results->Get<std::string>(id), it == c.expected.end() ? "sentinel" : it->second)
            << c.rule << "Column" << col;
    }
  }
}

TEST_F(RunConfigCommand, SecondRunReusesTheDeviceWithoutASecondSetUp) {
  const std::string work = Folder("work");
  CExternalDeviceRunConfigCommand* command = Replay(work, File("work/a.vxtc"));
  ASSERT_NE(command, nullptr);
  ASSERT_EQ(command->GetPassFailState(), kPassed) << command->GetErrorText();
  CExternalDummyDevice* device = command->GetDummyDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetParent(), project);
  // Kept to compare by identity after the second run: the device and its results must be the same
  // objects, not equal new ones.
  CScriptable* results = ResultsOf(device);

  Rerun(command);
  EXPECT_EQ(command->GetPassFailState(), kPassed) << command->GetErrorText();
  EXPECT_EQ(command->GetDummyDevice(), device);
  EXPECT_EQ(DummyDevices().size(), 1u);
  // The second run must not add another link to the same device.
  EXPECT_EQ(command->GetObjects(CExternalDummyDevice::CLASS_ID, kCommandConfigMap).size(), 1u);
  EXPECT_EQ(ResultsOf(device), results);
  // One declaration against two replays shows that a reused device skips its set-up, while the
  // recorded file is sent each time.
  EXPECT_EQ(sim.received("Dut_1.ConfigSession").size(), 1u);
  EXPECT_EQ(sim.received("Dut_1.RunRecordedFile").size(), 2u);
}

TEST_F(RunConfigCommand, FailedSetUpFailsTheRunAndIsTriedAgain) {
  const std::string work = Folder("work");
  const std::string file = File("work/a.vxtc");
  sim.loadScenarioText(
      "rules:\n  - request: Dut_1.ConfigSession\n    Return: false\n    ErrorInfo: \"busy\"\n");
  CExternalDeviceRunConfigCommand* command = Replay(work, file);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetPassFailState(), kFailed);
  // rfind with position 0 tests only the start of the text. The device's name follows it, but the
  // device is gone by now and cannot be asked, so the start and the reason are checked separately.
  EXPECT_EQ(
      command->GetErrorText().rfind("CExternalDummyDevice::ConfigDeviceVantorEnvironment failed for ", 0), 0u)
      << command->GetErrorText();
  EXPECT_NE(command->GetErrorText().find(",reason: busy"), std::string::npos);
  // Nothing is left for the next run to reuse without a set-up.
  EXPECT_EQ(command->GetDummyDevice(), nullptr);
  EXPECT_TRUE(DummyDevices().empty());
  EXPECT_TRUE(sim.received("Dut_1.RunRecordedFile").empty());

  // Empty text removes the refusal. The same command then has to make a new device and declare it,
  // which gives two Dut_1.ConfigSession requests, the refused one included, but a single replay.
  sim.loadScenarioText("");
  Rerun(command);
  EXPECT_EQ(command->GetPassFailState(), kPassed) << command->GetErrorText();
  EXPECT_EQ(sim.received("Dut_1.ConfigSession").size(), 2u);
  EXPECT_EQ(sim.received("Dut_1.RunRecordedFile").size(), 1u);
  EXPECT_EQ(DummyDevices().size(), 1u);
}

TEST_F(RunConfigCommand, TimeOutAndRefusedReplyFailTheRun) {
  const std::string work = Folder("work");
  const std::string file = File("work/a.vxtc");
  struct Case {
    const char* rule;
    uint32_t waitTime;
    const char* error;
  };
  const Case cases[] = {
      {"    noReply: true\n", 1, " time out"},
      {"    Return: INVALID_PARAM\n    ErrorInfo: \"no such file\"\n", 20, "no such file"},
      // Neither a status text nor the host's connection-lost form: the engine's reason, once.
      {"    wireFault: wrongType\n", 20,
       "Malformed reply from the Device Vantor: Message member 'Return' in group 1 is uint32, not string"},
  };
  for (const Case& c : cases) {
    Scenario(c.rule);
    CExternalDeviceRunConfigCommand* command = Replay(work, file, c.waitTime);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetPassFailState(), kFailed) << c.rule;
    EXPECT_EQ(command->GetErrorText(), c.error) << c.rule;
  }

  // A lost connection is answered by the host with a plain reply; its reason fails the run.
  Scenario("    dropConnection: true\n");
  CExternalDeviceRunConfigCommand* command = Replay(work, file);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetPassFailState(), kFailed);
  EXPECT_FALSE(command->GetErrorText().empty());
  EXPECT_EQ(command->GetErrorText().find("Malformed"), std::string::npos) << command->GetErrorText();
}

TEST_F(RunConfigCommand, ReplaceAllAndTrim) {
  // The literal holds one backslash after "a" and two after "b". Each is replaced on its own, so
  // the pair becomes two slashes and is not merged into one.
  std::string text = "a\\b\\\\c";
  CExternalDeviceRunConfigCommand::replaceAll(text, "\\", "/");
  EXPECT_EQ(text, "a/b//c");
  // Only blanks are taken off the ends. The last blank goes, but the tab before it stops the
  // trimming, so the tab and the blank in front of it stay.
  EXPECT_EQ(CExternalDeviceRunConfigCommand::Trim("  a b \t "), "a b \t");
  // Text made up of blanks alone has no first character to keep and must come back empty.
  EXPECT_EQ(CExternalDeviceRunConfigCommand::Trim("   "), "");
}

}  // namespace
}  // namespace edc_replay_test
