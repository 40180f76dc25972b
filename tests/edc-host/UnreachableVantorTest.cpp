// A Device Vantor that cannot be reached, and one that drops its connection: every step that needs the
// Vantor fails at once naming the cause, and a lost connection is said when it is lost.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "HostRun.h"
#include "vantor_sim/FileTransfer.h"

namespace edc_host_test {
namespace {

// True when a connect to 127.0.0.1:port is refused: nothing listens there.
bool RefusesConnects(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool refused =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno == ECONNREFUSED;
  ::close(fd);
  return refused;
}

// A loopback port that was free a moment ago and that nothing listens on now.
uint16_t ClosedPort() {
  for (int tries = 0; tries < 10; ++tries) {
    const uint16_t port = vantor_sim::freeLoopbackPort(false);
    if (RefusesConnects(port)) return port;
  }
  return 0;
}

// Two devices; the memory of an unreachable Vantor outlasts the run, so a run tries it once.
const char kProject[] =
    "settings:\n"
    "  DeviceConfigurator.vantorRetryAfterSec: \"600\"\n"
    "devices:\n"
    "  - name: r1\n"
    "    deviceType: EdgeRouter\n"
    "    host: 192.0.2.10\n"
    "    ports: [Gi0/1]\n"
    "    session: {Name: r1-s, SessionType: TELNET}\n"
    "  - name: s1\n"
    "    deviceType: CoreSwitch\n"
    "    session: {Name: s1-s, SessionType: SSH}\n";

// One step of a sequence; `properties` is the inside of its flow mapping.
std::string Step(const std::string& command, const std::string& properties, bool fails = true) {
  return "  - command: " + command + "\n    properties: {" + properties + "}\n" +
         (fails ? "    expect: failed\n" : "");
}

// Connect, custom commands, load and write, reset, ports, polling and statistics, disconnect. Every wait is
// 60 s: a step that waited for the Vantor would last at least that long.
std::string Sequence() {
  return "steps:\n" + Step("ExternalDeviceSessionConnectCommand", "WaitTime: 60") +
         Step("ExternalDeviceCustom1Command", "WaitTime: 60") +
         Step("ExternalDeviceCustom2Command", "HandleList: [r1], WaitTime: 60") +
         Step("ExternalDeviceCustom4Command", "HandleList: [r1-s], WaitTime: 60") +
         Step("ExternalDeviceCustom3Command", "HandleList: [s1-s], WaitTime: 60") +
         Step("ExternalDeviceLoadConfigCommand",
              "Session: r1-s, SourceFileName: configs/edge1-startup.cfg, WaitTime: 60") +
         Step("ExternalDeviceWriteConfigCommand",
              "Session: r1-s, FileNameToSave: configs/r1.cfg, WaitTime: 60") +
         Step("ExternalDeviceResetCommand", "WaitTime: 60") +
         Step("ExternalDeviceGetAllPortsCommand", "Session: s1-s, WaitTime: 60") +
         Step("ExternalDeviceCustomPollingStartCommand", "HandleList: [r1-s]") +
         Step("ExternalDevicePortStatsStartCommand", "HandleList: [s1]") +
         Step("ExternalDevicePortStatsStopCommand", "HandleList: [s1]", false) +
         Step("ExternalDeviceCustomPollingStopCommand", "HandleList: [r1-s]", false) +
         Step("ExternalDeviceSessionConnectCommand", "HandleList: [r1], WaitTime: 60") +
         Step("ExternalDeviceCustom1Command", "HandleList: [s1-s], WaitTime: 60") +
         Step("ExternalDeviceSessionDisconnectCommand", "WaitTime: 60", false);
}

std::size_t CountLog(const HostResult& r, const std::string& logger, const std::string& level,
                     const std::string& text) {
  std::size_t n = 0;
  for (const auto& line : r.report["log"])
    if (line["logger"] == logger && line["level"] == level && line["text"] == text) ++n;
  return n;
}

TEST_F(HostTest, AnUnreachableVantorFailsEveryLaterStepAtOnceNamingTheCause) {
  const uint16_t port = ClosedPort();
  ASSERT_NE(port, 0) << "no closed loopback port found";
  const std::string endpoint = "127.0.0.1:" + std::to_string(port);
  // The load and write steps start the file servers: on loopback, on ports of the test's own.
  SetShellPrefix("EDC_TFTP_LISTEN=127.0.0.1:" + std::to_string(vantor_sim::freeLoopbackPort(true)) +
                 " EDC_FTP_LISTEN=127.0.0.1:" + std::to_string(vantor_sim::freeLoopbackPort(false)) + " ");
  const HostResult r =
      Run({"run", Write("project.yaml", kProject), "--sequence", Write("sequence.yaml", Sequence()),
           "--data-dir", ExampleData(), "--vantor", endpoint, "--report", Dir() + "/report.json"},
          false);
  SetShellPrefix("");
  ASSERT_TRUE(r.report.is_object()) << r.err;
  EXPECT_EQ(r.exitStatus, 0) << r.out;
  const auto& steps = r.report["steps"];
  ASSERT_EQ(steps.size(), 16u) << r.out;

  const std::string reason = "the Device Vantor at " + endpoint + " is not reachable: Connection refused";
  // Steps whose error text has room for the reason carry it; the others' fixed texts are as they were, and
  // the reason goes to the user log once for each of them.
  const std::vector<int> carried = {1, 2, 3, 4, 5, 6, 7, 8, 14, 15};
  for (int index : carried) {
    const auto& step = steps[index - 1];
    EXPECT_EQ(step["outcome"], "failed") << step;
    EXPECT_NE(step["errorText"].get<std::string>().find(reason), std::string::npos) << step;
  }
  EXPECT_EQ(steps[8]["errorText"], "failed to connect ExternalDevice with Session s1-s");
  EXPECT_EQ(CountLog(r, "user.Device.configurator", "error", "Session s1-s could not be opened: " + reason),
            1u);
  EXPECT_EQ(CountLog(r, "user.Device.configurator", "error", "r1: " + reason), 1u);
  EXPECT_EQ(CountLog(r, "user.Device.configurator", "error", "s1: " + reason), 1u);

  // Found once, then never tried again; and no step waited out its 60 s.
  std::size_t attempts = 0;
  for (const auto& line : r.report["log"])
    if (line["logger"] == "host.rpc" && line["text"].get<std::string>().rfind("connect to ", 0) == 0)
      ++attempts;
  EXPECT_EQ(attempts, 1u);
  for (const auto& step : steps) EXPECT_LT(step["durationMs"].get<double>(), 60000) << step;
}

TEST_F(HostTest, AConnectionTheVantorDropsIsWarnedWhenItIsLost) {
  const std::string scenario =
      Write("scenario.yaml", "rules:\n  - request: Dut_1.CustomizedCommand\n    dropConnection: true\n");
  const std::string sequence =
      Write("sequence.yaml",
            "steps:\n"
            "  - {command: ExternalDeviceSessionConnectCommand, properties: {WaitTime: 30}}\n"
            "  - command: ExternalDeviceCustom1Command\n"
            "    properties: {HandleList: [r1-s], WaitTime: 30}\n"
            "    expect: failed\n");
  const HostResult r = Run({"run", Write("project.yaml", kProject), "--sequence", sequence, "--scenario",
                            scenario, "--data-dir", ExampleData()});
  ASSERT_TRUE(r.report.is_object()) << r.err;
  EXPECT_EQ(r.exitStatus, 0) << r.out;
  const std::string vantor = r.report["vantor"];
  const std::string endpoint = vantor.substr(vantor.rfind(' ') + 1);  // "embedded 127.0.0.1:PORT"
  const std::string lost =
      "connection to 192.0.2.10 (" + endpoint + ") was lost: the Device Vantor closed the connection";
  EXPECT_EQ(CountLog(r, "host.rpc", "warn", lost), 1u) << r.reportText.substr(0, 4000);
  EXPECT_NE(r.report["steps"][1]["errorText"].get<std::string>().find(lost), std::string::npos)
      << r.report["steps"][1];
}

}  // namespace
}  // namespace edc_host_test
