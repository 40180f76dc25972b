// How steps are judged and how their properties reach the commands: expectations and the exit status,
// object names resolved when the step runs, the scenario's answers, and a Device Vantor of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "HostRun.h"
#include "vantor_sim/Simulator.h"

namespace edc_host_test {
namespace {

// Handles in the tests below are names from this text: r1 and odd are devices, r1-s and odd-s
// their sessions. The two ports show both ways to write one, a bare name and a map that also sets
// active. Renaming anything here breaks the sequences that refer to it.
const char kProject[] =
    "devices:\n"
    "  - name: r1\n"
    "    deviceType: EdgeRouter\n"
    "    host: 192.0.2.1\n"
    "    ports: [Gi0/1, {name: Gi0/2, active: false}]\n"
    "    session: {Name: r1-s, SessionType: TELNET, UserName: admin, Password: pw-r1-secret}\n"
    "  - name: odd\n"
    "    deviceType: EdgeRouter\n"
    "    session: {Name: odd-s}\n";

// The step fails in both passes; what changes is the expectation written after it. With "expect:
// failed" the failure is what was asked for and the exit status is 0; with "expect: passed" the
// same failure gives 1. The outcome itself stays "failed" either way.
TEST_F(HostTest, ExitStatusSaysWhetherEveryStepEndedAsExpected) {
  const std::string project = Write("project.yaml", kProject);
  struct Case {
    const char* expect;
    int exitStatus;
  } cases[] = {{"failed", 0}, {"passed", 1}};
  for (const Case& c : cases) {
    const std::string sequence =
        Write("sequence.yaml", std::string("steps:\n"
                                           "  - command: ExternalDeviceCustom3Command\n"
                                           "    properties: {HandleList: [odd-s], WaitTime: 5}\n"
                                           "    expect: ") +
                                   c.expect + "\n");
    const HostResult r = Run({"run", project, "--sequence", sequence, "--data-dir", ExampleData()});
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.out << r.err;
    ASSERT_TRUE(r.report.is_object());
    EXPECT_EQ(r.report["exitStatus"], c.exitStatus);
    const auto& step = r.report["steps"][0];
    EXPECT_EQ(step["outcome"], "failed");
    // The whole text is compared, and it depends on the example data having no CUSTOM3 test case
    // file for EdgeRouter. If one were added there, the step would no longer fail this way and
    // both cases would have to be built on another command.
    EXPECT_EQ(
        step["errorText"],
        "There's no corresponding test case file for CUSTOM3 command on external device type EdgeRouter");
    // The flag compares outcome with expectation, so it is true in the first case (failed, as
    // expected) and false in the second, in step with the exit status.
    EXPECT_EQ(step["asExpected"], c.exitStatus == 0);
    // Both passes use the same folder, so it is removed before the next one calls ExampleData()
    // again; otherwise the second run would start from what the first left behind.
    std::filesystem::remove_all(Dir() + "/data");
  }
}

// The rule matches one request on one session and answers it with Return: false. That fails the
// command, and since the step says "expect: failed" the run still exits with 0. The connect step
// names the device r1 instead of its session, and the rule leaves its requests alone.
TEST_F(HostTest, ScenarioAnswersReachTheCommand) {
  const std::string project = Write("project.yaml", kProject);
  const std::string scenario = Write("scenario.yaml",
                                     "rules:\n"
                                     "  - request: Dut_1.CustomizedCommand\n"
                                     "    session: r1-s\n"
                                     "    Return: false\n"
                                     "    ErrorInfo: prompt not found\n");
  const std::string sequence = Write("sequence.yaml",
                                     "steps:\n"
                                     "  - command: ExternalDeviceSessionConnectCommand\n"
                                     "    properties: {HandleList: [r1], WaitTime: 10}\n"
                                     "  - command: ExternalDeviceCustom1Command\n"
                                     "    name: version\n"
                                     "    properties: {HandleList: [r1-s], WaitTime: 10}\n"
                                     "    expect: failed\n");
  const HostResult r =
      Run({"run", project, "--sequence", sequence, "--scenario", scenario, "--data-dir", ExampleData()});
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  // The rule's ErrorInfo comes back as the step's error text, with nothing put before or after it.
  EXPECT_EQ(r.report["steps"][1]["errorText"], "prompt not found");
  EXPECT_NE(r.out.find("step 2: ExternalDeviceCustom1Command \"version\" failed;"), std::string::npos)
      << r.out;
  // This must stop the test when it does not hold, because the next line takes element 0. One
  // handle in HandleList gives one request.
  ASSERT_EQ(r.Requests("Dut_1.CustomizedCommand").size(), 1u);
  const std::string testCase = Member(r.Requests("Dut_1.CustomizedCommand")[0], "TestCaseFile");
  // Only the end of the path is looked for, since what comes before it depends on where the test's
  // data folder is. It shows which file CUSTOM1 maps to for the device type EdgeRouter.
  EXPECT_NE(testCase.find("/Templates/ExternalDevice/Quorvel/test_cases/EdgeRouter/show_version.vxtc"),
            std::string::npos)
      << testCase;
  // The command object is in the report under the step's name.
  EXPECT_EQ(r.Object("version")["class"], "ExternalDeviceCustom1Command");
}

// The Device Vantor runs nothing on a session that was never connected, so a sequence that leaves out its
// connect step fails at the first command, naming the session.
TEST_F(HostTest, ACommandWithoutTheConnectStepFailsNamingTheSession) {
  const std::string project = Write("project.yaml", kProject);
  const std::string connect =
      "  - command: ExternalDeviceSessionConnectCommand\n"
      "    properties: {HandleList: [r1], WaitTime: 10}\n";
  const std::string custom =
      "  - command: ExternalDeviceCustom1Command\n"
      "    name: version\n"
      "    properties: {HandleList: [r1-s], WaitTime: 10}\n"
      "    expect: ";
  // The pass with the connect step is the control: it shows that the same command succeeds on an
  // open session, so the failure in the other pass comes from the missing step alone.
  for (const bool connected : {true, false}) {
    SCOPED_TRACE(connected ? "with the connect step" : "without it");
    // The custom text ends in "expect: ", so the word added here completes that line. Each pass
    // expects what should happen, which is why the exit status is 0 in both.
    const std::string sequence = Write("sequence.yaml", "steps:\n" + (connected ? connect : "") + custom +
                                                            (connected ? "passed\n" : "failed\n"));
    const HostResult r = Run({"run", project, "--sequence", sequence, "--data-dir", ExampleData()});
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    ASSERT_TRUE(r.report.is_object()) << r.out << r.err;
    // The command is step 2 with the connect step and step 1 without it, so it is taken from the
    // end of the list.
    const auto& step = r.report["steps"].back();
    // Without the connect step no StartSession is sent on the command's behalf, yet the
    // CustomizedCommand still goes out once. The refusal is therefore the Device Vantor's answer
    // and not a check made before sending.
    EXPECT_EQ(r.Requests("Dut_1.StartSession").size(), connected ? 1u : 0u);
    ASSERT_EQ(r.Requests("Dut_1.CustomizedCommand").size(), 1u);
    if (connected) {
      EXPECT_EQ(step["outcome"], "passed") << step.dump();
    } else {
      // The handle is given out during the run, so the expected message is built from the report's
      // own value instead of a fixed number.
      const std::string handle = std::to_string(r.Object("r1-s")["handle"].get<uint32_t>());
      EXPECT_EQ(step["outcome"], "failed");
      EXPECT_NE(step["errorText"].get<std::string>().find("session r1-s (handle " + handle + ") is not open"),
                std::string::npos)
          << step.dump();
    }
    std::filesystem::remove_all(Dir() + "/data");
  }
}

// Step 2 gets no reply and gives up after its WaitTime of 1, step 3 loses its connection in the
// middle of the request, and step 4 must work again. Steps 2 and 3 state no expectation, so their
// failures count against the run and the exit status is 1.
TEST_F(HostTest, SilentOrVanishingDeviceVantorFailsOnlyThoseSteps) {
  const std::string project = Write("project.yaml", kProject);
  const std::string scenario = Write("scenario.yaml",
                                     "rules:\n"
                                     "  - request: Dut_1.CustomizedCommand\n"
                                     "    noReply: true\n"
                                     "  - request: Dut_1.StopSession\n"
                                     "    dropConnection: true\n");
  const std::string sequence = Write("sequence.yaml",
                                     "steps:\n"
                                     "  - command: ExternalDeviceSessionConnectCommand\n"
                                     "    properties: {HandleList: [r1-s]}\n"
                                     "  - command: ExternalDeviceCustom1Command\n"
                                     "    properties: {HandleList: [r1-s], WaitTime: 1}\n"
                                     "  - command: ExternalDeviceSessionDisconnectCommand\n"
                                     "    properties: {HandleList: [r1-s], WaitTime: 5}\n"
                                     "  - command: ExternalDeviceSessionConnectCommand\n"
                                     "    properties: {HandleList: [r1-s], WaitTime: 5}\n");
  const HostResult r =
      Run({"run", project, "--sequence", sequence, "--scenario", scenario, "--data-dir", ExampleData()});
  EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
  const auto& steps = r.report["steps"];
  ASSERT_EQ(steps.size(), 4u);
  // The leading space belongs to the text. It appears in the status as well as in the error, so
  // the printed line below has it twice.
  EXPECT_EQ(steps[1]["errorText"], " time out");
  EXPECT_NE(
      r.out.find("step 2: ExternalDeviceCustom1Command failed; status \" time out\"; error \" time out\""),
      std::string::npos)
      << r.out;
  EXPECT_EQ(steps[2]["outcome"], "failed");
  // The dropped connection is made again for the next step.
  EXPECT_EQ(steps[3]["outcome"], "passed");
  // One StartSession is from step 1 and one from step 4; the recording goes on across the dropped
  // connection.
  EXPECT_EQ(r.Requests("Dut_1.StartSession").size(), 2u);
}

// The handle is written as device, slash, port, and the port name has a slash of its own: r1/Gi0/9
// means port Gi0/9 of r1, which has only Gi0/1 and Gi0/2. The name is looked up when step 1 runs,
// so the error belongs to that step and step 2 still runs.
TEST_F(HostTest, PortNamesResolveWhenTheStepRunsAndAMissingOneFailsOnlyThatStep) {
  const std::string project = Write("project.yaml", kProject);
  const std::string sequence = Write("sequence.yaml",
                                     "steps:\n"
                                     "  - command: ExternalDeviceRefreshPortsStatusCommand\n"
                                     "    properties: {HandleList: [r1/Gi0/9]}\n"
                                     "  - command: ExternalDeviceSessionConnectCommand\n"
                                     "    properties: {HandleList: [r1-s], WaitTime: 10}\n");
  const HostResult r = Run({"run", project, "--sequence", sequence, "--data-dir", ExampleData()});
  EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
  ASSERT_EQ(r.report["steps"].size(), 2u);
  const std::string error = r.report["steps"][0]["errorText"];
  EXPECT_NE(error.find("HandleList: no object named \"r1/Gi0/9\""), std::string::npos) << error;
  EXPECT_EQ(r.report["steps"][1]["outcome"], "passed");
  // Ports of the project file, with their active flags.
  EXPECT_EQ(r.Object("Gi0/1")["properties"]["Active"], true);
  // Gi0/1 is listed by its bare name and comes out active; Gi0/2 is inactive because its map says
  // so.
  EXPECT_EQ(r.Object("Gi0/2")["properties"]["Active"], false);
  EXPECT_EQ(r.Object("Gi0/2")["parent"], r.Object("r1")["handle"]);
}

// A number in HandleList is not looked up as an object name. It goes to the command, whose own
// check of its input rejects it, so the error begins with the step's name "bad handle" and no
// request for a session is sent.
TEST_F(HostTest, HandleNumbersReachTheCommandAsTheyAre) {
  const std::string project = Write("project.yaml", kProject);
  const std::string sequence = Write("sequence.yaml",
                                     "steps:\n"
                                     "  - command: ExternalDeviceSessionConnectCommand\n"
                                     "    name: bad handle\n"
                                     "    properties: {HandleList: [12345]}\n"
                                     "    expect: failed\n");
  const HostResult r = Run({"run", project, "--sequence", sequence, "--data-dir", ExampleData()});
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_EQ(r.report["steps"][0]["errorText"], "bad handle: Invalid command input property - handle (12345)");
  EXPECT_TRUE(r.Requests("Dut_1.StartSession").empty());
}

TEST_F(HostTest, ProjectOptionsAreSentAsTheDeviceVantorEnvironment) {
  // An empty file is enough here, because the test looks at the path that is sent and at the
  // option kept in the report.
  const std::string app = Write("vantor/Vexor.exe", "");
  const std::string project = Write("project.yaml", "options:\n  ApplicationFileName: " + app +
                                                        "\ndevices:\n"
                                                        "  - name: r1\n"
                                                        "    deviceType: EdgeRouter\n"
                                                        "    enablePrivilege: yes\n"
                                                        "    session: {}\n");
  // The step has no properties at all, so the connect command runs with its defaults and names no
  // handle.
  const std::string sequence =
      Write("sequence.yaml", "steps:\n  - command: ExternalDeviceSessionConnectCommand\n");
  const HostResult r = Run({"run", project, "--sequence", sequence, "--data-dir", ExampleData()});
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  ASSERT_FALSE(r.recording.empty());
  // The environment has to be configured before anything else is asked of the Device Vantor, so
  // this must be the very first request of the recording.
  EXPECT_EQ(r.recording[0]["request"], "Dut_1.ConfigDeviceVantor");
  // The option names the program file, but the request carries its folder:
  // <Dir()>/vantor/Vexor.exe is sent as <Dir()>/vantor.
  EXPECT_EQ(Member(r.recording[0], "DeviceVantorPath"), Dir() + "/vantor");
  EXPECT_EQ(r.Object("r1")["properties"]["EnablePrivilege"], true);
  EXPECT_EQ(r.Objects("ExternalDeviceOption")[0]["properties"]["ApplicationFileName"], app);
}

TEST_F(HostTest, VantorOptionSendsEverythingToThatDeviceVantor) {
  // This simulator lives in the test's own process. It has to be started before the run, which is
  // given its endpoint, and it must outlive the run so that the requests can be read from it
  // afterwards.
  vantor_sim::Simulator sim;
  sim.start();
  const std::string project = Write("project.yaml", kProject);
  const std::string sequence = Write("sequence.yaml",
                                     "steps:\n"
                                     "  - command: ExternalDeviceSessionConnectCommand\n"
                                     "    properties: {HandleList: [r1-s], WaitTime: 10}\n");
  const HostResult r = Run({"run", project, "--sequence", sequence, "--data-dir", ExampleData(), "--vantor",
                            sim.endpoint(), "--report", Dir() + "/report.json"},
                           false);
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  ASSERT_TRUE(sim.waitForRequest("Dut_1.StartSession", std::chrono::seconds(5)));
  const auto config = sim.received("Dut_1.ConfigSession");
  ASSERT_FALSE(config.empty());
  EXPECT_EQ(r.report["vantor"], sim.endpoint());
}

// The two passwords differ so that each can come back by its own way: r1's in a login error, r2's
// in a result column.
const char kTwoRouters[] =
    "devices:\n"
    "  - name: r1\n"
    "    deviceType: EdgeRouter\n"
    "    session: {Name: r1-s, UserName: admin, Password: pw-r1-secret}\n"
    "  - name: r2\n"
    "    deviceType: EdgeRouter\n"
    "    session: {Name: r2-s, UserName: admin, Password: pw-r2-secret}\n";

// The Device Vantor may echo a password back (a login error, a result column); it is masked in the
// report's objects and in the result tables as much as in the step lines.
TEST_F(HostTest, PasswordsEchoedByTheDeviceVantorAreMaskedInObjectsAndTables) {
  const std::string project = Write("project.yaml", kTwoRouters);
  // The first rule is limited to r1-s, so r2-s still connects and can run the command. The second
  // gives six values for six columns, which makes one result row with the password in the last
  // cell.
  const std::string scenario =
      Write("scenario.yaml",
            "rules:\n"
            "  - request: Dut_1.StartSession\n"
            "    session: r1-s\n"
            "    Return: false\n"
            "    ErrorInfo: login with pw-r1-secret refused\n"
            "  - request: Dut_1.CustomizedCommand\n"
            "    ColumnCount: 6\n"
            "    Result: [\"1\", \"2\", \"3\", \"4\", \"5\", \"echo pw-r2-secret\"]\n");
  // The first step carries a password in its own name, so the name has to be masked too, in the
  // printed line and in the report's object, which is looked up below by the masked name.
  const std::string sequence = Write("sequence.yaml",
                                     "steps:\n"
                                     "  - command: ExternalDeviceSessionConnectCommand\n"
                                     "    name: connect r1 with pw-r1-secret\n"
                                     "    properties: {HandleList: [r1-s], WaitTime: 10}\n"
                                     "    expect: failed\n"
                                     "  - command: ExternalDeviceSessionConnectCommand\n"
                                     "    properties: {HandleList: [r2-s], WaitTime: 10}\n"
                                     "  - command: ExternalDeviceCustom1Command\n"
                                     "    properties: {HandleList: [r2-s], WaitTime: 10}\n");
  const HostResult r =
      Run({"run", project, "--sequence", sequence, "--scenario", scenario, "--data-dir", ExampleData()});
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  ASSERT_TRUE(r.report.is_object());
  for (const std::string secret : {"pw-r1-secret", "pw-r2-secret"}) {
    EXPECT_EQ(r.reportText.find(secret), std::string::npos) << secret;
    EXPECT_EQ(r.out.find(secret), std::string::npos) << secret;
    EXPECT_EQ(r.err.find(secret), std::string::npos) << secret;
  }
  // What was masked is still there around the mask.
  const nlohmann::json connect = r.Object("connect r1 with ***");
  ASSERT_TRUE(connect.is_object()) << r.reportText;
  // The command object and the step each hold the error; both must show the same masked text.
  EXPECT_EQ(connect["properties"]["ErrorText"], r.report["steps"][0]["errorText"]);
  EXPECT_NE(connect["properties"]["ErrorText"].get<std::string>().find("login with *** refused"),
            std::string::npos)
      << connect.dump();
  EXPECT_NE(r.out.find("step 1: ExternalDeviceSessionConnectCommand \"connect r1 with ***\" failed"),
            std::string::npos)
      << r.out;
  const auto results = r.Objects("ExternalDeviceCustom1CommandResults");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["properties"]["Column6"], "echo ***");
  // The rule sends the text "1", but the report holds this column as a number, unlike Column6,
  // which stays text.
  EXPECT_EQ(results[0]["properties"]["Column1"], 1.0);
  EXPECT_NE(r.out.find("| 5       | echo *** "), std::string::npos) << r.out;
  // Password properties stay masked by name.
  EXPECT_EQ(r.Object("r1-s")["properties"]["Password"], "***");
}

// The run ends by closing the project, which makes every session of a connected device send
// Dut_1.DeleteSession; the report still shows the state after the last step.
TEST_F(HostTest, ClosingTheProjectDeletesTheSessionsOfConnectedDevices) {
  // Only r1-s is connected by a step, but two deletes are expected below, one for each session of
  // the project.
  const std::string project = Write("project.yaml", kTwoRouters);
  const std::string sequence = Write("sequence.yaml",
                                     "steps:\n"
                                     "  - command: ExternalDeviceSessionConnectCommand\n"
                                     "    properties: {HandleList: [r1-s], WaitTime: 10}\n");
  const HostResult r = Run({"run", project, "--sequence", sequence, "--data-dir", ExampleData()});
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  ASSERT_TRUE(r.report.is_object());
  EXPECT_EQ(r.report["exitStatus"], 0);
  const nlohmann::json s1 = r.Object("r1-s");
  const nlohmann::json s2 = r.Object("r2-s");
  ASSERT_TRUE(s1.is_object() && s2.is_object()) << r.reportText;
  // The closing sends its deletes after the last step, yet r1-s is still reported as OPENED: the
  // objects show the state from before the project was closed.
  EXPECT_EQ(s1["properties"]["SessionStatus"], "OPENED");
  EXPECT_EQ(s2["properties"]["SessionStatus"], "CLOSED");

  const auto deletes = r.Requests("Dut_1.DeleteSession");
  ASSERT_EQ(deletes.size(), 2u) << r.recordingText;
  std::vector<nlohmann::json> ids = {Member(deletes[0], "SessionId"), Member(deletes[1], "SessionId")};
  // The order in which the two sessions are deleted is not part of what is tested, so the ids sent
  // and the handles reported are both sorted before they are compared.
  std::sort(ids.begin(), ids.end());
  std::vector<nlohmann::json> handles = {s1["handle"], s2["handle"]};
  std::sort(handles.begin(), handles.end());
  EXPECT_EQ(ids, handles);
  // The deletes come last, after the step's own requests.
  ASSERT_GE(r.recording.size(), 3u);
  EXPECT_EQ(r.recording[r.recording.size() - 1]["request"], "Dut_1.DeleteSession");
  EXPECT_EQ(r.recording[r.recording.size() - 2]["request"], "Dut_1.DeleteSession");
  EXPECT_EQ(r.err.find("did not receive"), std::string::npos) << r.err;
}

// Variables reach every value of both files: the command line's over the sequence's, the data folder's
// beside them, "$${" for a literal.
TEST_F(HostTest, VariablesFromTheCommandLineAndTheSequenceFillBothFiles) {
  const std::string project = Write("project.yaml",
                                    "devices:\n"
                                    "  - name: r1\n"
                                    "    deviceType: EdgeRouter\n"
                                    "    host: ${address}\n"
                                    "    session: {Name: r1-s, UserName: \"${user}\"}\n");
  // The address is set only here but used in the project file, so the sequence's variables must
  // reach that file too. The pause of 30 is there to be overridden, and dataDir is used without
  // being defined in either file.
  const std::string sequence = Write("sequence.yaml",
                                     "variables:\n"
                                     "  user: admin\n"
                                     "  address: 192.0.2.9\n"
                                     "  pause: \"30\"\n"
                                     "  where: ${dataDir}/x\n"
                                     "steps:\n"
                                     "  - command: ExternalDeviceSessionConnectCommand\n"
                                     "    name: connect ${user} at $${address}\n"
                                     "    properties: {WaitTime: \"${pause}\"}\n"
                                     "  - check: {object: r1-s, property: UserName, is: \"${user}\"}\n"
                                     "  - wait: 0\n"
                                     "    name: ${where}\n");
  const std::string data = ExampleData();
  // The name user is given twice: the later "ops" wins over "first", and both win over the
  // sequence's "admin". In the same way pause becomes 7 instead of 30.
  const HostResult r = Run({"run", project, "--sequence", sequence, "--data-dir", data, "--var", "user=first",
                            "--var", "pause=7", "--var", "user=ops"});
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  const auto& steps = r.report["steps"];
  // The doubled dollar sign keeps ${address} as literal text, although a variable of that name
  // exists; ${user} in the same name is filled in.
  EXPECT_EQ(steps[0]["name"], "connect ops at ${address}");
  // A variable's value is text, quoted in the file as well, but the property still ends up as the
  // number 7.
  EXPECT_EQ(r.Object("connect ops at ${address}")["properties"]["WaitTime"], 7);
  EXPECT_EQ(steps[1]["outcome"], "passed");
  EXPECT_EQ(steps[2]["name"], data + "/x");
  EXPECT_EQ(r.Object("r1-s")["properties"]["UserName"], "ops");
  EXPECT_EQ(r.Object("r1")["properties"]["HostName"], "192.0.2.9");
}

// With a class name the command lists that class, with the type, default and allowed values of a
// property; without one it lists the commands too. The texts are matched with their exact spacing,
// so a change of the layout shows up here.
TEST_F(HostTest, ClassesListsWhatFilesCanName) {
  const HostResult r = Run({"classes", "ExternalDeviceSession"}, false);
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(r.out.find("    SessionType  u8  default TELNET  one of TELNET, SSH, VMWARE, DUMMY"),
            std::string::npos)
      << r.out;
  const HostResult all = Run({"classes"}, false);
  EXPECT_NE(
      all.out.find("ExternalDeviceSessionConnectCommand  \"Connect Session\"\n    HandleList  handle list"),
      std::string::npos)
      << all.out;
}

}  // namespace
}  // namespace edc_host_test
