// The bundled example run end to end: steps, result objects, the recording, and no password anywhere.
#include <gtest/gtest.h>

#include "HostRun.h"

namespace edc_host_test {
namespace {

// Runs the built host on the bundled example and checks what one run leaves behind from several
// sides: exit status, step list, result objects, printed text and recorded requests. The handles
// in the report tie these together, so a session found by name in the object list is looked up
// again as a parent of results and as the SessionId of recorded requests. Two tests share the
// short sequence and differ in log level, and the third runs the full sequence. Each test makes a
// single run and reads its HostResult afterwards.
class ExampleRunTest : public HostTest {
 protected:
  HostResult RunExample(const std::string& logLevel) {
    // Run adds the --report and --record options by default, which is what fills r.report and
    // r.recording. ExampleData copies the library into the test's own folder and would throw on
    // files already there, so this can be called once per test.
    return Run({"run", Examples() + "/project.yaml", "--sequence", Examples() + "/sequence.yaml",
                "--scenario", Examples() + "/scenario.yaml", "--data-dir", ExampleData(), "--log-level",
                logLevel});
  }
};

TEST_F(ExampleRunTest, EveryStepEndsAsExpectedAndResultsLandUnderTheSessions) {
  const HostResult r = RunExample("info");
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  ASSERT_TRUE(r.report.is_object()) << r.reportText;
  EXPECT_EQ(r.report["exitStatus"], 0);
  // Written object by object, the text is still the JSON library's own layout of what it holds.
  EXPECT_EQ(nlohmann::ordered_json::parse(r.reportText).dump(2) + "\n", r.reportText);

  const auto& steps = r.report["steps"];
  ASSERT_EQ(steps.size(), 7u);
  for (const auto& s : steps) EXPECT_TRUE(s["asExpected"].get<bool>()) << s.dump();
  EXPECT_EQ(steps[0]["index"], 1);
  EXPECT_EQ(steps[0]["command"], "ExternalDeviceSessionConnectCommand");
  EXPECT_EQ(steps[0]["name"], "connect all");
  EXPECT_EQ(steps[0]["outcome"], "passed");
  EXPECT_EQ(steps[0]["passFailState"], 1);
  EXPECT_EQ(steps[0]["status"], "Command Successful");
  EXPECT_EQ(steps[4]["outcome"], "failed");
  EXPECT_EQ(steps[4]["passFailState"], 2);
  EXPECT_EQ(steps[4]["errorText"],
            "There's no corresponding test case file for CUSTOM3 command on external device type EdgeRouter");
  EXPECT_NE(r.out.find("step 1: ExternalDeviceSessionConnectCommand \"connect all\" passed; status \"Command "
                       "Successful\"; error \"\""),
            std::string::npos)
      << r.out;

  // The custom command took its alias from the library's CommandAliasConfig.xml.
  EXPECT_EQ(r.Object("show version everywhere")["properties"]["Alias"], "Show version");

  // All three sessions ran show-version; the router's result child holds the scenario's columns.
  const nlohmann::json session = r.Object("edge1-telnet");
  ASSERT_TRUE(session.is_object());
  EXPECT_EQ(session["class"], "ExternalDeviceSession");
  EXPECT_EQ(session["properties"]["SessionType"], "TELNET");
  EXPECT_EQ(session["parent"], r.Object("edge1")["handle"]);
  const auto results = r.Objects("ExternalDeviceCustom1CommandResults");
  ASSERT_EQ(results.size(), 3u);
  bool found = false;
  for (const auto& res : results) {
    if (res["parent"] != session["handle"]) continue;
    found = true;
    EXPECT_EQ(res["properties"]["Column2"], 0.125);  // "12.5%"
    EXPECT_EQ(res["properties"]["Column3"], 41.0);
    const auto& children = session["resultChildren"];
    EXPECT_NE(std::find(children.begin(), children.end(), res["handle"]), children.end());
    EXPECT_NE(std::find(r.report["results"].begin(), r.report["results"].end(), res["handle"]),
              r.report["results"].end());
  }
  EXPECT_TRUE(found);
  EXPECT_NE(r.out.find("ExternalDeviceCustom1CommandResults\n| Handle"), std::string::npos) << r.out;

  // The recording: one start per session, carrying the session handles of the report.
  const auto starts = r.Requests("Dut_1.StartSession");
  ASSERT_EQ(starts.size(), 3u);
  std::vector<nlohmann::json> ids;
  for (const auto& start : starts) ids.push_back(Member(start, "SessionId"));
  EXPECT_NE(std::find(ids.begin(), ids.end(), session["handle"]), ids.end());
  EXPECT_EQ(r.Requests("Dut_1.StopSession").size(), 3u);
  // The apply before the connect declared each session and its active ports first.
  ASSERT_GE(r.recording.size(), 7u);
  EXPECT_EQ(r.recording[0]["request"], "Dut_1.ConfigSession");
  bool routerPorts = false;
  for (const auto& ports : r.Requests("Dut_1.ConfigPorts")) {
    if (Member(ports, "SessionId") != session["handle"]) continue;
    routerPorts = true;
    EXPECT_EQ(Member(ports, "PortList"), nlohmann::json::array({"Gi0/1", "Gi0/2"}));
  }
  EXPECT_TRUE(routerPorts);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NE(r.recording[i]["request"], "Dut_1.StartSession") << i;
  // The failing CUSTOM3 on the router sent nothing: only show-version three times, counters and routes once.
  EXPECT_EQ(r.Requests("Dut_1.CustomizedCommand").size(), 5u);
}

// The full tour waits while polling and port statistics run, so their tables hold the scenario's values.
TEST_F(ExampleRunTest, TheFullSequenceShowsPollingAndPortStatisticsResults) {
  const HostResult r =
      Run({"run", Examples() + "/project.yaml", "--sequence", Examples() + "/sequence-full.yaml",
           "--scenario", Examples() + "/scenario.yaml", "--data-dir", ExampleData()});
  ASSERT_TRUE(r.report.is_object()) << r.out << r.err;
  for (const auto& s : r.report["steps"]) {
    // The library sync has no run yet; everything else ends as expected.
    if (s["command"] == "ExternalDeviceSyncMapCommand") continue;
    EXPECT_TRUE(s["asExpected"].get<bool>()) << s.dump();
  }
  EXPECT_NE(r.out.find("ExternalDeviceCustomPollingCommandResults\n"), std::string::npos) << r.out;
  const auto polling = r.Objects("ExternalDeviceCustomPollingCommandResults");
  // Exactly one polling result is expected, and its parent shows that it belongs to the telnet
  // session.
  ASSERT_EQ(polling.size(), 1u);
  EXPECT_EQ(polling[0]["parent"], r.Object("edge1-telnet")["handle"]);
  EXPECT_EQ(polling[0]["properties"]["Column1"], 37.5);
  EXPECT_EQ(polling[0]["properties"]["Column2"], 212.0);
  // The table drops the empty fraction and pads to the column width: 212.0 in the report is
  // printed as 212.
  EXPECT_NE(r.out.find("| 37.5    | 212     |"), std::string::npos) << r.out;
  const auto ports = r.Objects("ExternalDevicePortResults");
  // An empty list would let the loop below pass without looking at a single counter.
  ASSERT_FALSE(ports.empty()) << r.out;
  for (const auto& p : ports) EXPECT_GT(p["properties"]["TotalTxCount"].get<int64_t>(), 0) << p.dump();
}

TEST_F(ExampleRunTest, PasswordsAreMaskedInOutputReportLogAndRecording) {
  // The debug level makes the log part of what is searched for passwords.
  const HostResult r = RunExample("debug");
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  ASSERT_FALSE(r.report["log"].empty());
  const auto& line = r.report["log"][0];
  EXPECT_TRUE(line.contains("logger") && line.contains("level") && line.contains("text")) << line.dump();
  // The search runs over the raw texts, not over parsed fields, so a password is found wherever in
  // the report or recording it sits.
  for (const std::string secret : {"telnet-edge-7", "ssh-core-7", "enable-edge-7", "vmware-host-7"}) {
    EXPECT_EQ(r.out.find(secret), std::string::npos) << secret;
    EXPECT_EQ(r.err.find(secret), std::string::npos) << secret;
    EXPECT_EQ(r.reportText.find(secret), std::string::npos) << secret;
    EXPECT_EQ(r.recordingText.find(secret), std::string::npos) << secret;
  }
  // The property is still reported, with its value replaced, so masking does not hide that a
  // password is set.
  EXPECT_EQ(r.Object("core1-ssh")["properties"]["Password"], "***");
  EXPECT_EQ(r.Object("edge1")["properties"]["PrivilegedPassword"], "***");
}

}  // namespace
}  // namespace edc_host_test
