// Result views through the shell: views declared in the files subscribe before the first step, collect
// while statistics run and land in the report as series whose values are the simulator's.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "HostRun.h"

namespace edc_host_test {
namespace {

// The order of ports matters: p0 is the first port of sw and p1 the second, and the expected
// counter steps follow from that. The names return in the tests as paths such as "sw/p0" and
// "vm/vm-a".
const char kProject[] =
    "devices:\n"
    "  - name: sw\n"
    "    deviceType: CoreSwitch\n"
    "    host: 192.0.2.20\n"
    "    ports: [p0, p1]\n"
    "    session: {Name: sw-ssh, SessionType: SSH, UserName: netops, Password: pw-sw-secret}\n"
    "  - name: vm\n"
    "    deviceType: VMachine\n"
    "    host: 192.0.2.30\n"
    "    ports: [vm-a]\n"
    "    session: {Name: vm-s, SessionType: VMWARE, UserName: root, Password: pw-vm-secret}\n";

// Notifications come every 40 ms, faster than the 100 ms at which the views collect, so new values
// can arrive between two points. Three CPUs give the paged view something to leave out.
const char kScenario[] =
    "notifyIntervalMs: 40\n"
    "rules:\n"
    "  - request: Dut_1.RequestPortStatsNotification\n"
    "    session: vm-s\n"
    "    notify: {CpuCount: 3}\n";

// This text follows the views in one YAML file, so it starts with its own top-level key. The
// one-second wait leaves room for about ten collections at 100 ms, well above the three points the
// counter test needs. The check must stay fifth, because that test reads its status as steps[4].
const char kSteps[] =
    "steps:\n"
    "  - command: ExternalDeviceSessionConnectCommand\n"
    "    properties: {HandleList: [project], WaitTime: 10}\n"
    "  - command: ExternalDevicePortStatsStartCommand\n"
    "    properties: {HandleList: [sw, vm]}\n"
    "  - command: WaitCommand\n"
    "    properties: {WaitTime: 1}\n"
    "  - command: ExternalDevicePortStatsStopCommand\n"
    "    properties: {HandleList: [sw, vm]}\n"
    // A device stands for its ports' results, as in a view.
    "  - check: {object: sw, result: ExternalDevicePortResults, property: TotalTxCount, atLeast: 1}\n";

class ResultViewsTest : public HostTest {
 protected:
  // The views text must be a whole top-level block ending in a newline, since kSteps is appended
  // directly. It comes first in sequence.yaml, so positions in error messages count from its first
  // line.
  HostResult RunViews(const std::string& views) {
    const std::string project = Write("project.yaml", kProject);
    const std::string sequence = Write("sequence.yaml", views + kSteps);
    const std::string scenario = Write("scenario.yaml", kScenario);
    return Run({"run", project, "--sequence", sequence, "--scenario", scenario, "--data-dir", ExampleData()});
  }

  // Entries are copied out of the report and keyed by name. Two series of the same name would
  // collapse into one, so the callers' size checks also prove that the names differ.
  static std::map<std::string, nlohmann::json> SeriesByName(const HostResult& r) {
    std::map<std::string, nlohmann::json> out;
    for (const auto& s : r.report["series"]) out[s["name"].get<std::string>()] = s;
    return out;
  }
};

TEST_F(ResultViewsTest, PortStatisticsViewCollectsTheSimulatorsCountersAtItsInterval) {
  const HostResult r = RunViews(
      "views:\n"
      "  - name: counters\n"
      "    resultClass: ExternalDevicePortResults\n"
      "    objects: [sw]\n"
      "    properties: [TotalTxCount, TotalRxCount]\n"
      "    interval: 100\n");
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  const auto series = SeriesByName(r);
  // Two ports of sw times two properties make four series.
  ASSERT_EQ(series.size(), 4u) << r.report["series"].dump();
  // The simulator sends tick * 1000 * n transmitted and tick * 900 * n received for the n-th port.
  const struct {
    const char* name;
    int64_t step;
  } expected[] = {{"sw/p0.Total Tx Count (pkts)", 1000},
                  {"sw/p0.Total Rx Count (pkts)", 900},
                  {"sw/p1.Total Tx Count (pkts)", 2000},
                  {"sw/p1.Total Rx Count (pkts)", 1800}};
  for (const auto& e : expected) {
    // Stops here on a missing name, before at() would throw.
    ASSERT_TRUE(series.count(e.name)) << e.name << " " << r.report["series"].dump();
    const auto& s = series.at(e.name);
    EXPECT_EQ(s["view"], "counters");
    EXPECT_EQ(s["resultClass"], "ExternalDevicePortResults");
    const auto& points = s["points"];
    // Three points are the fewest that leave a timed gap to check: the gap before the last point
    // is exempt, so only the one between the first two remains.
    ASSERT_GE(points.size(), 3u) << s.dump();
    int64_t lastValue = 0, lastTime = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const int64_t t = points[i][0].get<int64_t>(), v = points[i][1].get<int64_t>();
      // The remainder ties a series to its port. At tick 3 p1 has sent 3 * 1000 * 2 = 6000, a
      // multiple of 2000, while p0's 3000 would leave 1000.
      EXPECT_EQ(v % e.step, 0) << s.dump();
      // Equal neighbours are allowed, as two collections may see the same notification.
      EXPECT_GE(v, lastValue) << s.dump();
      EXPECT_GE(t, lastTime) << s.dump();
      // Timed collections an interval apart (the clock may step a little); the last point is the one
      // taken when the view ends.
      if (i > 0 && i + 1 < points.size()) {
        // Half the 100 ms interval is the smallest gap accepted.
        EXPECT_GE(t - lastTime, 50) << s.dump();
      }
      lastValue = v;
      lastTime = t;
    }
    // A series of zeros would pass the remainder and order checks, so the last value must be above
    // zero.
    EXPECT_GT(lastValue, 0) << s.dump();
  }
  // Each series ends with what the port's result holds after the run, and the summary shows it.
  for (const auto& port : {std::string("p0"), std::string("p1")}) {
    const auto owner = r.Object(port);
    for (const auto& res : r.Objects("ExternalDevicePortResults")) {
      // Results are matched to their port by the parent's handle.
      if (res["parent"] != owner["handle"]) continue;
      const auto& s = series.at("sw/" + port + ".Total Tx Count (pkts)");
      EXPECT_EQ(s["points"].back()[1], res["properties"]["TotalTxCount"]);
      const std::string line = "  sw/" + port +
                               ".Total Tx Count (pkts): " + std::to_string(s["points"].size()) +
                               " points, last " + res["properties"]["TotalTxCount"].dump();
      EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
      // The result table names the port by its path, as the series do: two devices may have a p0.
      const std::regex row("\\| " + res["handle"].dump() + " *\\| sw/" + port + " +\\| ");
      EXPECT_TRUE(std::regex_search(r.out, row)) << r.out;
    }
  }
  // Rebuilds the check step's status, one clause per port joined by "; ", in the order in which
  // the report lists the results.
  std::string checked;
  for (const auto& res : r.Objects("ExternalDevicePortResults"))
    checked += (checked.empty() ? "" : "; ") +
               std::string(res["parent"] == r.Object("p0")["handle"] ? "sw/p0" : "sw/p1") +
               " ExternalDevicePortResults.TotalTxCount is " + res["properties"]["TotalTxCount"].dump();
  EXPECT_EQ(r.report["steps"][4]["status"], checked);
  EXPECT_NE(r.out.find("view \"counters\" (ExternalDevicePortResults, every 100 ms): 4 series"),
            std::string::npos)
      << r.out;
}

TEST_F(ResultViewsTest, VmwareCpuViewOnPageTwoCollectsOnlyCpuTwo) {
  const HostResult r = RunViews(
      "views:\n"
      "  - name: cpu\n"
      "    resultClass: ExternalDeviceVmwareCpuResults\n"
      "    objects: [vm/vm-a]\n"
      "    properties: [CpuId, TotalUsedCpuTime]\n"
      "    interval: 100\n"
      "    page: 2\n");
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  // Three CPU results exist, the view shows one.
  ASSERT_EQ(r.Objects("ExternalDeviceVmwareCpuResults").size(), 3u);
  const auto series = SeriesByName(r);
  // One result on the page times two properties makes two series; without paging, three CPUs would
  // make six.
  ASSERT_EQ(series.size(), 2u) << r.report["series"].dump();
  // The handler names the series: the result's name, ".", the property's display name.
  const std::string cpu = "vm-a (VMware CPU: 2)";
  ASSERT_TRUE(series.count(cpu + ".CPU")) << r.report["series"].dump();
  ASSERT_TRUE(series.count(cpu + ".Used CPU Time (msec)")) << r.report["series"].dump();
  for (const auto& p : series.at(cpu + ".CPU")["points"]) EXPECT_EQ(p[1], 2);
  const auto& used = series.at(cpu + ".Used CPU Time (msec)");
  EXPECT_EQ(used["object"], "vm/vm-a");
  EXPECT_EQ(used["result"], cpu);
  // At tick 3 CPU 2 sends 3 * 50 + 2 = 152, which leaves 2 when divided by 50; a value from CPU 1
  // would leave 1.
  ASSERT_GE(used["points"].size(), 2u);
  // The simulator sends tick * 50 + id for CPU id.
  for (const auto& p : used["points"]) EXPECT_EQ(p[1].get<int64_t>() % 50, 2) << used.dump();
  EXPECT_NE(r.out.find("view \"cpu\" (ExternalDeviceVmwareCpuResults, every 100 ms, page 2): 2 series"),
            std::string::npos)
      << r.out;
}

TEST_F(ResultViewsTest, BadViewsStopTheRunBeforeAnythingIsSent) {
  const struct {
    const char* view;
    // Matched as a part of the error output. Messages about a view's content call an unnamed one
    // "view 1", counting from one, while those about its keys say views[0].
    const char* error;
  } cases[] = {
      {"  - {resultClass: NoSuchResults}\n",
       "sequence.yaml:2:5: view \"view 1\": \"NoSuchResults\" is not a result class"},
      {"  - {resultClass: ExternalDeviceSession}\n", "\"ExternalDeviceSession\" is not a result class"},
      {"  - {resultClass: ExternalDevicePortResult}\n",
       "view \"view 1\": \"ExternalDevicePortResult\" is not a result class (did you mean "
       "\"ExternalDevicePortResults\"?)\n"},
      {"  - {name: c, resultClass: ExternalDevicePortResults, properties: [TxCount]}\n",
       "view \"c\": ExternalDevicePortResults has no property \"TxCount\" (did you mean "
       "\"TotalTxCount\"?)\n"},
      {"  - {name: c, resultClass: ExternalDevicePortResults, objects: [nosuch]}\n",
       "view \"c\": no object named \"nosuch\""},
      {"  - {resultClass: ExternalDevicePortResults, interval: 5}\n",
       "views[0].interval: expected a whole number from 10 to 4294967295, got \"5\""},
      {"  - {resultClass: ExternalDeviceVmwareCpuResults, page: -1}\n",
       "views[0].page: expected a whole number"},
      {"  - {objects: [sw]}\n", "views[0]: \"resultClass\" is required"},
      {"  - {resultClass: ExternalDevicePortResults, colour: red}\n", "unknown key \"colour\" in views[0]"},
  };
  for (const auto& c : cases) {
    const HostResult r = RunViews(std::string("views:\n") + c.view);
    EXPECT_EQ(r.exitStatus, 2) << c.view << r.out << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.view << r.err;
    // The first step connects the sessions, so an absent ConfigSession shows that the run ended
    // before it.
    EXPECT_TRUE(r.Requests("Dut_1.ConfigSession").empty()) << c.view;
    // RunViews asks for the example data again in the next case, so this run's data directory is
    // removed first.
    std::filesystem::remove_all(Dir() + "/data");
  }
}

}  // namespace
}  // namespace edc_host_test
