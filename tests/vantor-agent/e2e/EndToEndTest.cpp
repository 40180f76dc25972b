// edc-host → plug-in → vantor-agent → sshd and telnetd on the lab's devices, each test asserting what the
// devices really hold: the kernel's values read in the device's namespace, its counters, the files in its
// home, its processes. lab1 (telnet) and lab2 (SSH) are shared by the tests that only read them; lab3 and
// lab4 belong to the connect test, which watches every process on them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "LabSuite.h"
#include "support/Wait.h"

namespace agent_e2e {
namespace {

using namespace std::chrono_literals;
using edc_test_support::ReadFile;
using edc_test_support::WaitUntil;

const char kConnect[] = "ExternalDeviceSessionConnectCommand";
const char kDisconnect[] = "ExternalDeviceSessionDisconnectCommand";

class EndToEndTest : public LabSuiteTest {
 protected:
  // lab1 over telnet and lab2 over SSH, as devices d1 and d2.
  std::vector<SessionSpec> BothTransports() const {
    return {{"d1", "e2e-telnet", &Device("lab1"), false, ""}, {"d2", "e2e-ssh", &Device("lab2"), true, ""}};
  }
  static std::string ConnectAll() { return Step(kConnect, "connect", "HandleList: [project], WaitTime: 30"); }
  static std::string DisconnectAll() {
    return Step(kDisconnect, "disconnect", "HandleList: [project], WaitTime: 30");
  }

  // The ASSERT leaves only this helper, not the test that called it, so a caller goes on with
  // whatever the report holds. The loop uses EXPECT so that every step that did not pass is named,
  // not just the first.
  static void ExpectAllPassed(const HostResult& r) {
    ASSERT_TRUE(r.report.is_object());
    for (const auto& s : r.report["steps"]) EXPECT_EQ(s["outcome"], "passed") << s.dump() << "\n" << r.out;
  }

  // The identity test case's columns are the device's own interface indexes and MAC addresses.
  static void ExpectIdentityOf(const nlohmann::json& result, const LabDevice& d) {
    // A null result, which is what a failed lookup leaves, stops here with the device's name
    // instead of failing on each column.
    ASSERT_TRUE(result.is_object()) << "no result for " << d.name;
    EXPECT_EQ(Number(result, "Column1"), std::stoll(DeviceSays(d, "cat /sys/class/net/eth0/ifindex")))
        << d.name;
    EXPECT_EQ(Number(result, "Column2"), std::stoll(DeviceSays(d, "cat /sys/class/net/eth1/ifindex")))
        << d.name;
    EXPECT_EQ(Property(result, "Column6"), DeviceSays(d, "cat /sys/class/net/eth0/address")) << d.name;
    EXPECT_EQ(Property(result, "Column7"), DeviceSays(d, "cat /sys/class/net/eth1/address")) << d.name;
  }

  // A file of every byte value, then random bytes, in the workspace's configs folder.
  std::string RandomConfig(const std::string& name, std::size_t size) {
    // With `size` of at least 256 the file starts with the bytes 0 to 255, so NUL, CR, LF and 0xFF
    // are all in it, the ones a text-mode transfer would change. The random rest makes a lost,
    // repeated or misplaced block show up in a comparison. The returned copy is what the tests
    // compare with.
    std::mt19937 random(std::random_device{}());
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i < 256 ? i : random() & 0xff);
    std::ofstream(Workspace() + "/configs/" + name, std::ios::binary) << bytes;
    return bytes;
  }
};

// Follows the logins by their processes: a snapshot before the agent starts, another while
// connected, and the difference must be gone after the disconnect. The test looks at the devices
// from the callback while the host runs its steps, so the waits among the steps are what give it
// time to look.
TEST_F(EndToEndTest, ConnectOverTelnetAndSshAndDisconnectEndsTheDeviceSession) {
  struct Login {
    const LabDevice* device;
    std::string session;
    std::vector<std::string> ancestors;  // of the login's shell: its parent and grandparent
    std::set<pid_t> before;              // the device's own processes (the daemons)
    std::set<pid_t> during;              // what the connect added
  };
  // Over telnet the shell's parent is login, started by telnetd. Over SSH both ancestors are sshd,
  // since its privilege separation keeps a privileged process above the one that serves the user.
  std::vector<Login> logins = {{&Device("lab3"), "c3-telnet", {"login", "telnetd"}, {}, {}},
                               {&Device("lab4"), "c4-ssh", {"sshd", "sshd"}, {}, {}}};
  for (Login& l : logins)
    for (pid_t pid : ProcessesIn(*l.device)) l.before.insert(pid);
  AgentProcess& agent = StartAgent();
  ASSERT_NE(agent.Port(), 0);

  // Stays false when an ASSERT in the callback returns early, so the check after the run still
  // fails the test.
  bool gone = false;
  // Read from the agent's recording as soon as the wait for the processes ends. That wait may last
  // 10 s but the closing step only 3 s, so processes that go only with the session's deletion
  // could still set `gone`; this flag tells the two cases apart.
  bool deleted = false;
  const HostResult r = RunToEnd(
      agent,
      Project(
          {{"c3", "c3-telnet", logins[0].device, false, ""}, {"c4", "c4-ssh", logins[1].device, true, ""}}),
      {ConnectAll(), Step(kSessionPids, "the logins' processes", "HandleList: [project], WaitTime: 30"),
       Wait("connected", 2), DisconnectAll(), Wait("after the disconnect", 3)},
      {}, [&](HostProcess& host) {
        // By now the process command is done, and the 2 s "connected" step keeps the logins open
        // while the device is read.
        ASSERT_TRUE(host.WaitForStep(2, 60s));
        for (Login& l : logins)
          for (pid_t pid : ProcessesIn(*l.device))
            if (l.before.count(pid) == 0) l.during.insert(pid);
        // A limit of 0 ms asks without waiting. Had the disconnect begun already, `during` could
        // lack processes that had just ended, and the later checks would rest on an incomplete
        // set.
        EXPECT_FALSE(host.WaitForStep(3, 0ms))
            << "the test looked at the devices after the disconnect had begun";
        ASSERT_TRUE(host.WaitForStep(4, 60s));
        // An empty `during` would satisfy this at once; the column checks after the run rule that
        // out, as each needs its pid in the set.
        gone = WaitUntil(
            [&] {
              for (const Login& l : logins)
                for (pid_t pid : l.during)
                  if (Alive(pid)) return false;
              return true;
            },
            10s);
        // The run deletes its sessions only at its end: by then the disconnect alone has ended the logins.
        deleted = agent.Recording().find("Dut_1.DeleteSession") != std::string::npos;
      });
  ExpectAllPassed(r);
  for (const Login& l : logins) {
    SCOPED_TRACE(l.session);
    // The test case's word for its processes is what the test saw appear on the device with the connect.
    const nlohmann::json result =
        ResultOf(r, "ExternalDeviceCustom5CommandResults", ObjectUnder(r, l.session));
    ASSERT_TRUE(result.is_object()) << r.out;
    // Membership in `during` shows that the pid is new since the connect, not one of the daemons'
    // own. The device and ProcessesIn() must number processes alike for this to match.
    for (const char* column : {"Column1", "Column2", "Column3"})
      EXPECT_EQ(l.during.count(static_cast<pid_t>(Number(result, column))), 1u)
          << column << ": " << result.dump();
    EXPECT_EQ(Property(result, "Column6"), l.ancestors[0]);
    EXPECT_EQ(Property(result, "Column7"), l.ancestors[1]);
  }
  EXPECT_TRUE(gone) << "the login's processes were still there 10 s after the disconnect";
  EXPECT_FALSE(deleted) << "the processes went only with the session's deletion, not with the disconnect";
  // Wider than the check on `during`: it also catches a process of the user that started after the
  // second snapshot.
  for (const Login& l : logins)
    EXPECT_TRUE(WaitUntil([&] { return UserProcessesIn(*l.device).empty(); }, 10s))
        << "the user still runs processes on " << l.device->name;
}

TEST_F(EndToEndTest, CustomCommandColumnsAreWhatTheDeviceSays) {
  AgentProcess& agent = StartAgent();
  ASSERT_NE(agent.Port(), 0);
  const HostResult r = RunToEnd(
      agent, Project(BothTransports()),
      {ConnectAll(), Step(kIdentity, "identity", "HandleList: [project], WaitTime: 30")}, {DisconnectAll()});
  ExpectAllPassed(r);
  for (const SessionSpec& s : BothTransports()) {
    SCOPED_TRACE(s.session);
    // The result is looked up below its session and compared with the device of that same session,
    // so a result stored under the wrong session fails wherever the two devices' values differ.
    ExpectIdentityOf(ResultOf(r, "ExternalDeviceCustom4CommandResults", ObjectUnder(r, s.session)), *s.on);
  }
}

TEST_F(EndToEndTest, PortsAreListedFromTheDevice) {
  AgentProcess& agent = StartAgent();
  ASSERT_NE(agent.Port(), 0);
  const HostResult r =
      RunToEnd(agent, Project(BothTransports()),
               {ConnectAll(),
                Step("ExternalDeviceGetAllPortsCommand", "ports of d1", "Session: e2e-telnet, WaitTime: 30"),
                Step("ExternalDeviceGetAllPortsCommand", "ports of d2", "Session: e2e-ssh, WaitTime: 30"),
                Step("ExternalDeviceRefreshPortsStatusCommand", "status of the links",
                     "HandleList: [d1/eth0, d1/eth1, d2/eth0, d2/eth1], WaitTime: 30")},
               {DisconnectAll()});
  ExpectAllPassed(r);
  for (const SessionSpec& s : BothTransports()) {
    SCOPED_TRACE(s.session);
    std::vector<std::string> names, states;
    // The device is asked after the run has ended, so the comparison counts on its links keeping
    // their state in between.
    for (const auto& link : nlohmann::json::parse(DeviceSays(*s.on, "ip -j link show"))) {
      names.push_back(link["ifname"]);
      states.push_back(link["operstate"]);
    }
    // Finds the command by the name its step was given above, "ports of d1" for device d1; the two
    // texts must stay the same.
    const nlohmann::json listed = ObjectUnder(r, "ports of " + s.device);
    ASSERT_TRUE(listed.is_object()) << r.out;
    // Whole vectors are compared, so a missing or extra port fails, and so does a different order.
    EXPECT_EQ(Property(listed, "PortNameList"), names);
    EXPECT_EQ(Property(listed, "PortStatusList"), states);
    // The device's ports became what the device lists, each with the state the refresh read.
    const nlohmann::json device = ObjectUnder(r, s.device);
    ASSERT_TRUE(device.is_object()) << r.out;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Both devices have an eth0 and an eth1, so the device's handle is needed to pick the right
      // one.
      const nlohmann::json port = ObjectUnder(r, names[i], device["handle"]);
      ASSERT_TRUE(port.is_object()) << names[i];
      EXPECT_EQ(Property(port, "PortStatus"), states[i]) << names[i];
    }
  }
}

TEST_F(EndToEndTest, PortStatisticsCountersGrowWithTrafficBetweenDevices) {
  const LabDevice& lab1 = Device("lab1");
  const LabDevice& lab2 = Device("lab2");
  auto count = [](const LabDevice& d, const char* counter) {
    return std::stoll(DeviceSays(d, std::string("cat /sys/class/net/eth1/statistics/") + counter));
  };
  // eth1 joins lab1 and lab2 and carries nothing but this test's traffic.
  const int64_t tx1 = count(lab1, "tx_packets"), rx1 = count(lab1, "rx_packets");
  const int64_t tx2 = count(lab2, "tx_packets"), rx2 = count(lab2, "rx_packets");
  const std::string peer = PairAddress(lab2);
  AgentProcess& agent = StartAgent();
  ASSERT_NE(agent.Port(), 0);
  // Builds a step that holds the run until the port's result reaches `least`, for 30 s at most.
  // With 1000 packets sent before, the step for d1/eth1 waits until TotalTxCount is at least 1020.
  auto grown = [](const std::string& port, const char* property, int64_t least) {
    return "  - {wait: 30, name: \"" + port + " " + property + "\", until: {object: " + port +
           ", result: ExternalDevicePortResults, property: " + property +
           ", atLeast: " + std::to_string(least) + "}}\n";
  };
  // Filled in the callback and checked after the run; if the callback returns early it stays empty
  // and the check fails.
  std::string ping;
  const HostResult r =
      RunToEnd(agent, Project(BothTransports()),
               {ConnectAll(), Step("ExternalDevicePortStatsStartCommand", "start", "HandleList: [d1, d2]"),
                grown("d1/eth1", "TotalTxCount", tx1 + 20), grown("d2/eth1", "TotalRxCount", rx2 + 20),
                Step("ExternalDevicePortStatsStopCommand", "stop", "HandleList: [d1, d2]")},
               {DisconnectAll()}, [&](HostProcess& host) {
                 // The pings start only once the statistics have been started, while the run goes
                 // on to wait for the counters to grow.
                 ASSERT_TRUE(host.WaitForStep(2, 60s));
                 // Each ping is one packet out of lab1 and one reply back, so 20 of them raise
                 // both counters on both ends by at least 20. ARP can add a few more, hence the
                 // lower bounds instead of exact counts. At 0.05 s apart they take about a second;
                 // -w 10 ends the command if replies are missing.
                 ping = InDevice(lab1, "busybox ping -c 20 -i 0.05 -w 10 -q " + peer).output;
               });
  // All 20 replies are required: with a lost packet the bounds of +20 below would not be certain
  // to hold.
  EXPECT_NE(ping.find("20 packets transmitted, 20 packets received"), std::string::npos) << ping;
  ExpectAllPassed(r);
  // Every count the agent reported lies between the count before the pings and the kernel's count now.
  const struct {
    const LabDevice& device;
    const char* name;
    int64_t txBefore, rxBefore;
  } ends[] = {{lab1, "d1", tx1, rx1}, {lab2, "d2", tx2, rx2}};
  for (const auto& e : ends) {
    SCOPED_TRACE(e.device.name);
    const nlohmann::json device = ObjectUnder(r, e.name);
    ASSERT_TRUE(device.is_object()) << r.out;
    const nlohmann::json stats =
        ResultOf(r, "ExternalDevicePortResults", ObjectUnder(r, "eth1", device["handle"]));
    ASSERT_TRUE(stats.is_object()) << r.out;
    // The kernel is read again after the report, and its counters only grow, so the report cannot
    // exceed that reading. With 1000 before and 1023 now, 1020 to 1023 is accepted.
    const int64_t tx = Number(stats, "TotalTxCount"), rx = Number(stats, "TotalRxCount");
    EXPECT_GE(tx, e.txBefore + 20);
    EXPECT_LE(tx, count(e.device, "tx_packets"));
    EXPECT_GE(rx, e.rxBefore + 20);
    EXPECT_LE(rx, count(e.device, "rx_packets"));
  }
}

TEST_F(EndToEndTest, LoadAndWriteMoveAFileToAndFromTheDeviceByteForByte) {
  const std::string toLab1 = RandomConfig("e2e-to-lab1.cfg", 70001);  // odd TFTP blocks at the end
  // 66048 bytes, exactly 129 blocks of 512, so a transfer in such blocks has no short block to end
  // on. The file above leaves 369 bytes after 136 full blocks. Both are larger than a 16-bit byte
  // count can hold.
  const std::string toLab2 = RandomConfig("e2e-to-lab2.cfg", 65536 + 512);
  AgentProcess& agent = StartAgent();
  ASSERT_NE(agent.Port(), 0);
  auto load = [](const char* session, const char* file) {
    return Step("ExternalDeviceLoadConfigCommand", std::string("load onto ") + session,
                std::string("Session: ") + session + ", SourceFileName: configs/" + file +
                    ", ActiveImmediately: true, WaitTime: 60");
  };
  // Saves under a name other than the loaded file's, so the comparison at the end reads what the
  // device sent back and not the file the test itself wrote.
  auto write = [](const char* session, const char* file) {
    return Step("ExternalDeviceWriteConfigCommand", std::string("write from ") + session,
                std::string("Session: ") + session + ", FileNameToSave: configs/" + file + ", WaitTime: 60");
  };
  const HostResult r =
      RunToEnd(agent, Project(BothTransports()),
               {ConnectAll(), load("e2e-telnet", "e2e-to-lab1.cfg"), write("e2e-telnet", "e2e-from-lab1.cfg"),
                load("e2e-ssh", "e2e-to-lab2.cfg"), write("e2e-ssh", "e2e-from-lab2.cfg")},
               {DisconnectAll()});
  ExpectAllPassed(r);
  const struct {
    const LabDevice& device;
    const std::string& sent;
    const char* back;
  } moves[] = {{Device("lab1"), toLab1, "e2e-from-lab1.cfg"}, {Device("lab2"), toLab2, "e2e-from-lab2.cfg"}};
  for (const auto& m : moves) {
    SCOPED_TRACE(m.device.name);
    // The device fetched the file (its candidate), made it its running configuration and sent that back.
    EXPECT_TRUE(ReadFile(m.device.home + "/candidate.cfg") == m.sent);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two binary files of some 70000
    // bytes. A file that is not there reads as empty and so fails too.
    EXPECT_TRUE(ReadFile(m.device.home + "/running.cfg") == m.sent);
    EXPECT_TRUE(ReadFile(Workspace() + "/configs/" + m.back) == m.sent);
  }
}

TEST_F(EndToEndTest, ReplayRunsOnTheSessionItsFileNames) {
  // Both sessions are open; each replay names the one it is for.
  const std::string identity = ReadFile(std::string(E2E_DATA_DIR) + "/identity.vxtc");
  const std::string opening = "<testCase name=\"identity\"";
  // Without the opening text, the replace below would get npos as its position and throw.
  ASSERT_NE(identity.find(opening), std::string::npos);
  std::filesystem::create_directories(Workspace() + "/replays");
  for (const SessionSpec& s : BothTransports()) {
    std::string replay = identity;
    // Adds the attribute right after the name, giving name="identity" session="e2e-ssh" for the
    // SSH session; the rest of the test case is the same in both files.
    replay.replace(replay.find(opening), opening.size(), opening + " session=\"" + s.session + "\"");
    std::ofstream(Workspace() + "/replays/on-" + s.session + ".vxtc") << replay;
  }
  AgentProcess& agent = StartAgent();
  ASSERT_NE(agent.Port(), 0);
  auto replay = [](const std::string& session) {
    return Step("ExternalDeviceRunConfigCommand", "replay on " + session,
                "Workspace: \"${dataDir}/Templates/ExternalDevice\", InputFileName: "
                "\"${dataDir}/Templates/ExternalDevice/replays/on-" +
                    session + ".vxtc\", WaitTime: 30");
  };
  // The replays run in the opposite order to the sessions' listing. If the named session were
  // ignored and both ran on one fixed session, one result would hold the other device's identity.
  const HostResult r = RunToEnd(agent, Project(BothTransports()),
                                {ConnectAll(), replay("e2e-ssh"), replay("e2e-telnet")}, {DisconnectAll()});
  ExpectAllPassed(r);
  for (const SessionSpec& s : BothTransports()) {
    SCOPED_TRACE(s.session);
    nlohmann::json found;
    // The results are told apart by the replayed file, not by a session above them. The reported
    // name is the expanded path, so ${dataDir}/Templates/ExternalDevice has to be the folder that
    // Workspace() returns. With no match `found` stays null, which the identity check reports.
    for (const auto& o : r.Objects("ExternalDeviceRunConfigCommandResults"))
      if (Property(o, "InputFileName") == Workspace() + "/replays/on-" + s.session + ".vxtc") found = o;
    ExpectIdentityOf(found, *s.on);
  }
}

}  // namespace
}  // namespace agent_e2e
