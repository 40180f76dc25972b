// The full example's replay and open-workspace steps end to end: the dummy device the replay makes, its
// result object in the table and the report, and what the simulator received.
#include <gtest/gtest.h>

#include "HostRun.h"

namespace edc_host_test {
namespace {

class ReplayRunTest : public HostTest {};

TEST_F(ReplayRunTest, FullExampleReplaysARecordedFileFromItsWorkspace) {
  const std::string data = ExampleData();
  const HostResult r =
      Run({"run", Examples() + "/project.yaml", "--sequence", Examples() + "/sequence-full.yaml",
           "--scenario", Examples() + "/scenario.yaml", "--data-dir", data});
  ASSERT_TRUE(r.report.is_object()) << r.out << r.err;

  const nlohmann::json replay = r.Object("replay show version");
  ASSERT_TRUE(replay.is_object()) << r.out;
  for (const auto& s : r.report["steps"]) {
    if (s["name"] != "replay show version" && s["name"] != "open the workspace in the Vantor application")
      continue;
    EXPECT_EQ(s["outcome"], "passed") << s.dump();
  }
  EXPECT_NE(r.out.find("ExternalDeviceRunConfigCommand \"replay show version\" passed"), std::string::npos)
      << r.out;

  // One dummy device under the project, whose result object holds the scenario's columns.
  const auto devices = r.Objects("ExternalDummyDevice");
  ASSERT_EQ(devices.size(), 1u);
  const auto results = r.Objects("ExternalDeviceRunConfigCommandResults");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["parent"], devices[0]["handle"]);
  EXPECT_EQ(devices[0]["resultChildren"], nlohmann::json::array({results[0]["handle"]}));
  EXPECT_EQ(results[0]["properties"]["Column1"], 1.0);  // "100%"
  EXPECT_EQ(results[0]["properties"]["Column2"], 12.0);
  EXPECT_EQ(results[0]["properties"]["Column6"], "passed");
  const std::string file = data + "/Templates/ExternalDevice/Quorvel/test_cases/EdgeRouter/show_version.vxtc";
  EXPECT_EQ(results[0]["properties"]["InputFileName"], file);
  EXPECT_NE(r.out.find("ExternalDeviceRunConfigCommandResults\n| Handle"), std::string::npos) << r.out;

  // The dummy session was declared as such before the replay, which names the file inside the workspace.
  const auto sessions = r.Objects("ExternalDeviceDummySession");
  ASSERT_EQ(sessions.size(), 1u);
  const auto runs = r.Requests("Dut_1.RunRecordedFile");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Member(runs[0], "SessionId"), sessions[0]["handle"]);
  EXPECT_EQ(Member(runs[0], "Workspace"), data + "/Templates/ExternalDevice/");
  EXPECT_EQ(Member(runs[0], "TestCaseFile"), "Quorvel/test_cases/EdgeRouter/show_version.vxtc");
  bool declared = false;
  for (const auto& c : r.Requests("Dut_1.ConfigSession"))
    if (Member(c, "SessionId") == sessions[0]["handle"])
      declared = Member(c, "SessionName") == devices[0]["name"];
  EXPECT_TRUE(declared);
}

}  // namespace
}  // namespace edc_host_test
