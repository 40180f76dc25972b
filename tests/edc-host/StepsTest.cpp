// The steps that are no commands (wait, clearResults), the check of device types against the template
// library, numbers JSON cannot carry, and the progress line on a terminal.
#include <gtest/gtest.h>

#include "HostRun.h"

namespace edc_host_test {
namespace {

// The session names r1-s and r2-s are the handles that the steps, the scenario rules and the
// report lookups below use. With two devices, a step without a HandleList can be told apart from
// one that names a single session.
const char kTwoRouters[] =
    "devices:\n"
    "  - name: r1\n"
    "    deviceType: EdgeRouter\n"
    "    session: {Name: r1-s}\n"
    "  - name: r2\n"
    "    deviceType: EdgeRouter\n"
    "    session: {Name: r2-s}\n";

// The custom command is answered once with the columns 3 and 41, while the polling request starts
// a notification every 50 ms whose first column is 37.5. The values are strings here but come back
// as numbers, so a bound such as atLeast: 37 can be met by 37.5.
const char kPollingScenario[] =
    "rules:\n"
    "  - request: Dut_1.CustomizedCommand\n"
    "    ColumnCount: 2\n"
    "    Result: [\"3\", \"41\"]\n"
    "  - request: Dut_1.RequestPollingNotification\n"
    "    notify: {intervalMs: 50, ColumnCount: 2, Result: [\"37.5\", \"212\"]}\n";

// Connects every session and runs the first custom command on them: the polling scenario's columns land in
// each session's ExternalDeviceCustom1CommandResults.
const char kConnectAndCustom1[] =
    "  - command: ExternalDeviceSessionConnectCommand\n"
    "    properties: {WaitTime: 10}\n"
    "  - command: ExternalDeviceCustom1Command\n"
    "    properties: {WaitTime: 10}\n";

// Finds the owner by name and returns a copy of the first result of the class whose parent is the
// owner's handle. The parent has to be compared because both sessions hold results of the same
// class.
nlohmann::json ResultUnder(const HostResult& r, const std::string& resultClass, const std::string& owner) {
  for (const auto& res : r.Objects(resultClass))
    if (res["parent"] == r.Object(owner)["handle"]) return res;
  // This becomes a JSON null, so callers assert is_object() before they index into the properties.
  return nullptr;
}

TEST_F(HostTest, WaitUntilSeesNotificationsAndClearResultsClearsOnlyWhatItNames) {
  const std::string project = Write("project.yaml", kTwoRouters);
  const std::string scenario = Write("scenario.yaml", kPollingScenario);
  const std::string sequence = Write(
      "sequence.yaml",
      "steps:\n" + std::string(kConnectAndCustom1) +
          "  - command: ExternalDeviceCustomPollingStartCommand\n"
          "    properties: {HandleList: [r1-s], Interval: 1}\n"
          "  - wait: 10\n"
          "    name: first poll\n"
          "    until: {object: r1-s, result: ExternalDeviceCustomPollingCommandResults, property: Column1,\n"
          "            atLeast: 37}\n"
          "  - command: ExternalDeviceCustomPollingStopCommand\n"
          "    properties: {HandleList: [r1-s]}\n"
          "  - clearResults: [r1]\n"
          // r2 keeps its results until everything is cleared.
          "  - wait: 0\n"
          "    until: {object: r2-s, result: ExternalDeviceCustom1CommandResults, property: Column1, is: "
          "\"3\"}\n"
          "  - clearResults: all\n"
          "  - wait: 0\n"
          "    until: {object: r2-s, result: ExternalDeviceCustom1CommandResults, property: Column1, is: "
          "\"0\"}\n"
          "  - wait: 0.3\n"
          "    name: never\n"
          "    until: {object: r1-s, property: SessionStatus, is: CLOSED}\n"
          "    expect: failed\n"
          "  - wait: 0.2\n");
  const HostResult r =
      Run({"run", project, "--sequence", sequence, "--scenario", scenario, "--data-dir", ExampleData()});
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  const auto& steps = r.report["steps"];
  ASSERT_EQ(steps.size(), 11u);
  EXPECT_EQ(steps[3]["command"], "wait");
  EXPECT_EQ(steps[3]["name"], "first poll");
  const std::string polled = steps[3]["status"];
  EXPECT_EQ(polled.rfind("r1-s ExternalDeviceCustomPollingCommandResults.Column1 is 37.5 after ", 0), 0u)
      << polled;
  EXPECT_EQ(steps[3]["passFailState"], nullptr);
  EXPECT_EQ(steps[5]["command"], "clearResults");
  EXPECT_EQ(steps[5]["status"], "cleared the results of r1");
  EXPECT_EQ(steps[7]["status"], "cleared the results of the project");
  EXPECT_EQ(steps[9]["outcome"], "failed");
  EXPECT_EQ(steps[9]["status"], "r1-s SessionStatus is OPENED");
  EXPECT_EQ(steps[9]["errorText"],
            "r1-s SessionStatus did not reach \"CLOSED\" within 0.3 s; last value OPENED");
  EXPECT_GE(steps[9]["durationMs"].get<int>(), 300);
  EXPECT_EQ(steps[10]["status"], "waited 0.2 s");
  EXPECT_GE(steps[10]["durationMs"].get<int>(), 200);
  EXPECT_NE(
      r.out.find(
          "step 4: wait \"first poll\" passed; status \"r1-s ExternalDeviceCustomPollingCommandResults"),
      std::string::npos)
      << r.out;

  for (const char* owner : {"r1-s", "r2-s"}) {
    const nlohmann::json custom = ResultUnder(r, "ExternalDeviceCustom1CommandResults", owner);
    ASSERT_TRUE(custom.is_object()) << owner;
    EXPECT_EQ(custom["properties"]["Column1"], 0.0) << owner;
  }
  const nlohmann::json polling = ResultUnder(r, "ExternalDeviceCustomPollingCommandResults", "r1-s");
  ASSERT_TRUE(polling.is_object());
  EXPECT_EQ(polling["properties"]["Column1"], 0.0);
}

// Checks assert once what a wait waits for, in every form; a device stands for its session's results and
// its ports', as in a view; a failed check says what it expected and what it found.
TEST_F(HostTest, CheckStepsAssertAResultPropertyAndFailWithTheValueFound) {
  const std::string project = Write("project.yaml", kTwoRouters);
  const std::string scenario = Write("scenario.yaml", kPollingScenario);
  const std::string custom = "result: ExternalDeviceCustom1CommandResults, property: ";
  const struct {
    std::string condition;
    bool holds;
    std::string text;  // the status when it holds, else the error
  } cases[] = {
      {"{object: r1-s, " + custom + "Column1, is: \"3\"}", true,
       "r1-s ExternalDeviceCustom1CommandResults.Column1 is 3"},
      {"{object: r1, " + custom + "Column2, between: [40, 42]}", true,
       "r1-s ExternalDeviceCustom1CommandResults.Column2 is 41"},
      {"{object: r2, " + custom + "Column2, matches: \"^4\\\\d$\"}", true,
       "r2-s ExternalDeviceCustom1CommandResults.Column2 is 41"},
      {"{object: r1-s, property: SessionStatus, is: OPENED}", true, "r1-s SessionStatus is OPENED"},
      {"{object: r1, " + custom + "Column2, atMost: 40}", false,
       "expected r1-s ExternalDeviceCustom1CommandResults.Column2 at most 40, found 41"},
      {"{object: r1-s, " + custom + "Column1, atLeast: 5}", false,
       "expected r1-s ExternalDeviceCustom1CommandResults.Column1 at least 5, found 3"},
      {"{object: r2-s, " + custom + "Column1, between: [0.5, 2]}", false,
       "expected r2-s ExternalDeviceCustom1CommandResults.Column1 between 0.5 and 2, found 3"},
      {"{object: r1, " + custom + "Column2, matches: \"^x\"}", false,
       "expected r1-s ExternalDeviceCustom1CommandResults.Column2 matching \"^x\", found 41"},
      {"{object: r1-s, result: ExternalDeviceCustom2CommandResults, property: Column1, atLeast: 0}", false,
       "expected r1-s ExternalDeviceCustom2CommandResults.Column1 at least 0, found no value (the object or "
       "its "
       "result does not exist)"},
  };
  std::string steps = "steps:\n" + std::string(kConnectAndCustom1) +
                      // A wait on a device takes the same forms and sees its session's results.
                      "  - wait: 5\n"
                      "    until: {object: r1, " +
                      custom + "Column2, atMost: 41}\n";
  for (const auto& c : cases)
    steps += "  - check: " + c.condition + "\n" + (c.holds ? "" : "    expect: failed\n");
  const std::string sequence = Write("sequence.yaml", steps);
  const HostResult r =
      Run({"run", project, "--sequence", sequence, "--scenario", scenario, "--data-dir", ExampleData()});
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  const auto& json = r.report["steps"];
  ASSERT_EQ(json.size(), 3 + std::size(cases));
  EXPECT_EQ(json[2]["status"].get<std::string>().rfind(
                "r1-s ExternalDeviceCustom1CommandResults.Column2 is 41 after ", 0),
            0u)
      << json[2];
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& step = json[3 + i];
    EXPECT_EQ(step["command"], "check");
    EXPECT_EQ(step["outcome"], cases[i].holds ? "passed" : "failed") << cases[i].condition;
    EXPECT_EQ(step[cases[i].holds ? "status" : "errorText"], cases[i].text) << cases[i].condition;
  }
}

// The handlers clear below the object named; below a port nothing holds results, so the step says so
// and clears nothing, not even what the other names hold.
TEST_F(HostTest, ClearResultsOfAPortFailsNamingWhatCanBeCleared) {
  const std::string project = Write("project.yaml",
                                    "devices:\n"
                                    "  - name: r1\n"
                                    "    deviceType: EdgeRouter\n"
                                    "    ports: [Gi0/1]\n"
                                    "    session: {Name: r1-s}\n");
  const std::string scenario = Write("scenario.yaml", kPollingScenario);
  const std::string sequence = Write(
      "sequence.yaml", "steps:\n" + std::string(kConnectAndCustom1) + "  - clearResults: [r1, r1/Gi0/1]\n");
  const HostResult r =
      Run({"run", project, "--sequence", sequence, "--scenario", scenario, "--data-dir", ExampleData()});
  EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
  ASSERT_TRUE(r.report.is_object()) << r.err;
  const auto& step = r.report["steps"][2];
  EXPECT_EQ(step["outcome"], "failed");
  EXPECT_EQ(step["errorText"],
            "clearResults: nothing below r1/Gi0/1 holds results, so clearing it clears nothing; a port's "
            "results are cleared with its device: name \"r1\" (its ports and its session) or project");
  const nlohmann::json custom = ResultUnder(r, "ExternalDeviceCustom1CommandResults", "r1-s");
  ASSERT_TRUE(custom.is_object());
  EXPECT_EQ(custom["properties"]["Column1"], 3.0);
}

// No step connects and nothing creates the port, so the condition has no object to read. The wait
// treats that as not yet fulfilled, runs to its bound, and then says that the object is missing
// instead of giving a last value.
TEST_F(HostTest, UntilOnAnObjectThatNeverComesFailsWithTheBound) {
  const std::string project = Write("project.yaml", kTwoRouters);
  const std::string sequence = Write("sequence.yaml",
                                     "steps:\n"
                                     "  - wait: 0.2\n"
                                     "    until: {object: r1/Gi0/7, result: ExternalDevicePortResults, "
                                     "property: TotalTxCount, atLeast: 1}\n");
  const HostResult r = Run({"run", project, "--sequence", sequence, "--data-dir", ExampleData()});
  // The failed step carries no expect: failed, so it turns the exit status to 1.
  EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
  EXPECT_EQ(
      r.report["steps"][0]["errorText"],
      "r1/Gi0/7 ExternalDevicePortResults.TotalTxCount did not reach at least 1 within 0.2 s; the object "
      "or its result does not exist");
}

// An empty data folder holds no library: the error says so and gives the command that copies the bundled
// one, which then makes the same run good.
TEST_F(HostTest, AnEmptyDataFolderSaysHowToCopyTheBundledLibrary) {
  const std::string project = Write("project.yaml",
                                    "devices:\n"
                                    "  - name: r1\n"
                                    "    deviceType: EdgeRouter\n");
  const std::string sequence = Write("sequence.yaml", "steps:\n  - wait: 0\n");
  const std::string data = Dir() + "/empty data";
  const HostResult r = Run({"run", project, "--sequence", sequence, "--data-dir", data});
  EXPECT_EQ(r.exitStatus, 2) << r.out << r.err;
  const std::string copy = "cp -r '" + Examples() + "/data/.' '" + data + "'";
  EXPECT_NE(r.err.find("project.yaml:3:17: deviceType: the template library holds no device type "
                       "\"EdgeRouter\" (known: VMachine); the data folder " +
                       data +
                       " holds no device types (Templates/ExternalDevice/Quorvel/test_cases/TYPE); "
                       "copy the bundled library into it: " +
                       copy + "\n"),
            std::string::npos)
      << r.err;
  ASSERT_EQ(std::system(copy.c_str()), 0);
  const HostResult again = Run({"run", project, "--sequence", sequence, "--data-dir", data});
  EXPECT_EQ(again.exitStatus, 0) << again.out << again.err;
}

// A device takes its class's own property names beside the short keys; the warning about an application
// not configured goes when the project names one.
TEST_F(HostTest, ADeviceTakesItsPropertyNamesAndANamedApplicationSilencesItsWarning) {
  const char kWarning[] = "Device Vantor application hasn't been configured";
  const std::string sequence = Write("sequence.yaml", "steps:\n  - wait: 0\n");
  const std::string devices =
      "devices:\n"
      "  - Name: r1\n"
      "    DeviceType: EdgeRouter\n"
      "    HostName: 192.0.2.7\n"
      "    EnablePrivilege: true\n";
  const HostResult plain =
      Run({"run", Write("plain.yaml", devices), "--sequence", sequence, "--data-dir", ExampleData()});
  ASSERT_EQ(plain.exitStatus, 0) << plain.out << plain.err;
  EXPECT_EQ(plain.Object("r1")["properties"]["HostName"], "192.0.2.7");
  EXPECT_EQ(plain.Object("r1")["properties"]["EnablePrivilege"], true);
  const auto first = plain.err.find(kWarning);
  EXPECT_NE(first, std::string::npos) << plain.err;
  EXPECT_EQ(plain.err.find(kWarning, first + 1), std::string::npos) << plain.err;

  const std::string named =
      Write("named.yaml", devices + "options: {ApplicationFileName: /opt/vantor/Vexor.exe}\n");
  std::filesystem::remove_all(Dir() + "/data");
  const HostResult quiet = Run({"run", named, "--sequence", sequence, "--data-dir", ExampleData()});
  ASSERT_EQ(quiet.exitStatus, 0) << quiet.out << quiet.err;
  EXPECT_EQ(quiet.err.find(kWarning), std::string::npos) << quiet.err;
}

TEST_F(HostTest, ADeviceTypeTheLibraryDoesNotHoldIsABadFile) {
  const std::string project = Write("project.yaml",
                                    "devices:\n"
                                    "  - name: r1\n"
                                    "    deviceType: EdgeRuter\n"
                                    "    session: {}\n");
  const std::string sequence =
      Write("sequence.yaml", "steps:\n  - command: ExternalDeviceSessionConnectCommand\n");
  const HostResult r = Run({"run", project, "--sequence", sequence, "--data-dir", ExampleData()});
  EXPECT_EQ(r.exitStatus, 2) << r.out << r.err;
  EXPECT_NE(
      r.err.find("project.yaml:3:17: deviceType: the template library holds no device type \"EdgeRuter\" "
                 "(did you mean \"EdgeRouter\"?) (known: CoreSwitch, EdgeRouter, LinuxHost, VMachine)\n"),
      std::string::npos)
      << r.err;
  EXPECT_TRUE(r.report.is_null());
  EXPECT_TRUE(r.recording.empty());
}

// JSON numbers have no form for infinity or NaN, so the report must carry these as strings while
// ordinary values stay numbers. The reply has three columns, which leaves Column4 at its numeric
// default 0.0.
TEST_F(HostTest, InfAndNanReachTheReportAsTheTableShowsThem) {
  const std::string project = Write("project.yaml", kTwoRouters);
  const std::string scenario = Write("scenario.yaml",
                                     "rules:\n"
                                     "  - request: Dut_1.CustomizedCommand\n"
                                     "    ColumnCount: 3\n"
                                     "    Result: [\"inf\", \"nan\", \"-inf\"]\n");
  const std::string sequence = Write("sequence.yaml",
                                     "steps:\n"
                                     "  - command: ExternalDeviceSessionConnectCommand\n"
                                     "    properties: {HandleList: [r1-s], WaitTime: 10}\n"
                                     "  - command: ExternalDeviceCustom1Command\n"
                                     "    properties: {HandleList: [r1-s], WaitTime: 10}\n");
  const HostResult r =
      Run({"run", project, "--sequence", sequence, "--scenario", scenario, "--data-dir", ExampleData()});
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  const nlohmann::json result = ResultUnder(r, "ExternalDeviceCustom1CommandResults", "r1-s");
  ASSERT_TRUE(result.is_object()) << r.reportText;
  EXPECT_EQ(result["properties"]["Column1"], "inf");
  EXPECT_EQ(result["properties"]["Column2"], "nan");
  EXPECT_EQ(result["properties"]["Column3"], "-inf");
  EXPECT_EQ(result["properties"]["Column4"], 0.0);
  // The console table must spell the values as the report does.
  EXPECT_NE(r.out.find("| inf     | nan     | -inf    | 0 "), std::string::npos) << r.out;
}

// On a terminal a waiting step shows how long it waited of its bound and how many sessions answered.
TEST_F(HostTest, ProgressOnATerminalCountsTheAnsweredSessions) {
  const std::string project = Write("project.yaml", kTwoRouters);
  // The rule silences r2-s alone; r1-s still answers, which gives the "1 of 2" expected on the
  // screen.
  const std::string scenario = Write("scenario.yaml",
                                     "rules:\n"
                                     "  - request: Dut_1.CustomizedCommand\n"
                                     "    session: r2-s\n"
                                     "    noReply: true\n");
  // Both bounds exceed one second, so each step is still waiting when the line for 1 s is due.
  const std::string sequence = Write("sequence.yaml",
                                     "steps:\n"
                                     "  - wait: 1.5\n"
                                     "  - command: ExternalDeviceCustom1Command\n"
                                     "    properties: {WaitTime: 2}\n"
                                     "    expect: failed\n");
  // The single quotes pass unchanged through the double quotes around the whole run in the next
  // command, and are resolved by the shell that script starts. Paths with spaces therefore stay in
  // one piece.
  const std::string run = "'" + std::string(EDC_BINARY_DIR) + "/bin/edc-host' run '" + project +
                          "' --sequence '" + sequence + "' --scenario '" + scenario + "' --data-dir '" +
                          ExampleData() + "'";
  // script(1) gives the run a terminal; its typescript is the terminal's output.
  const std::string cmd = "cd '" + Dir() + "' && script -qec \"" + run + "\" '" + Dir() +
                          "/typescript' >/dev/null 2>&1 </dev/null";
  // The -e option makes script return the exit status of the run, so 0 here also shows that the
  // expected failure of step 2 was accepted.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string screen = ReadFile(Dir() + "/typescript");
  EXPECT_NE(screen.find("step 1 wait: 1 s of 1.5 s"), std::string::npos) << screen;
  EXPECT_NE(screen.find("step 2 ExternalDeviceCustom1Command: 1 of 2 sessions answered, 1 s of 2 s"),
            std::string::npos)
      << screen;
}

}  // namespace
}  // namespace edc_host_test
