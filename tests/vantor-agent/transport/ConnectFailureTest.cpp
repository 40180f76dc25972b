// Why a channel could not be opened, as the step's error tells it: each failure named, none empty, none
// after its deadline. Needs no daemon and no root: the peers are listeners of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DaemonFixture.h"
#include "RawServer.h"

namespace vantor_agent_test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using vantor_agent::ConnectOptions;
using vantor_agent::OpenChannel;
using vantor_agent::Target;

Target Loopback(uint16_t port) {
  Target target;
  target.sessionName = "dut";
  target.host = "127.0.0.1";
  target.port = port;
  target.userName = "tester";
  target.password = "pw-that-never-shows";
  return target;
}

ConnectOptions SomeOptions() {
  ConnectOptions options;
  options.knownHostsPath = "/nonexistent/known_hosts";
  return options;
}

std::string OpenError(uint8_t sessionType, const Target& target, std::chrono::milliseconds limit = 5000ms,
                      const ConnectOptions& options = SomeOptions()) {
  return ErrorOf([&] { OpenChannel(sessionType, target, options, Clock::now() + limit); });
}

TEST(ConnectFailureTest, AClosedPortIsARefusedConnection) {
  const uint16_t port = edc_test_support::UnusedLoopbackPort();
  for (uint8_t type : {0, 1}) {
    SCOPED_TRACE("session type " + std::to_string(type));
    EXPECT_EQ(OpenError(type, Loopback(port)), "connection refused");
  }
}

TEST(ConnectFailureTest, APeerThatNeverAnswersTimesOutAtTheDeadline) {
  RawServer server(0);
  server.FillBacklog();
  const std::string endpoint = "127.0.0.1:" + std::to_string(server.Port());
  for (uint8_t type : {0, 1}) {
    SCOPED_TRACE("session type " + std::to_string(type));
    const auto start = Clock::now();
    EXPECT_EQ(OpenError(type, Loopback(server.Port()), 1000ms),
              "connection to " + endpoint + " timed out after 1 s");
    EXPECT_LT(Clock::now() - start, 3s);
  }
}

TEST(ConnectFailureTest, AnSshPeerThatStaysSilentTimesOutInTheHandshake) {
  RawServer server;
  const int before = OpenDescriptors();
  server.Serve([](int fd) { ReceiveUntil(fd, "never sent"); });
  const auto start = Clock::now();
  EXPECT_EQ(OpenError(1, Loopback(server.Port()), 1500ms),
            "the SSH handshake with 127.0.0.1:" + std::to_string(server.Port()) + " timed out after 1.5 s");
  EXPECT_LT(Clock::now() - start, 3500ms);
  // The peer sees the connection end at once, and no descriptor is left.
  server.Join();
  EXPECT_LT(Clock::now() - start, 3500ms);
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(ConnectFailureTest, APeerThatIsNoSshServerFailsTheHandshakeWithItsReason) {
  RawServer server;
  const int before = OpenDescriptors();
  server.Serve([](int fd) { SendAll(fd, "220 ftp.example ready\r\n"); });
  const std::string error = OpenError(1, Loopback(server.Port()));
  EXPECT_THAT(error,
              StartsWith("the SSH handshake with 127.0.0.1:" + std::to_string(server.Port()) + " failed: "));
  EXPECT_GT(error.size(), std::string("the SSH handshake with 127.0.0.1:65535 failed: ").size());
  server.Join();
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(ConnectFailureTest, WhatTheSessionLacksIsNamedBeforeAnythingIsSent) {
  Target noHost = Loopback(22);
  noHost.host.clear();
  Target noUser = Loopback(22);
  noUser.userName.clear();
  Target oddMethod = Loopback(22);
  oddMethod.sshAuthentication = 3;
  ConnectOptions noKnownHosts = SomeOptions();
  noKnownHosts.knownHostsPath.clear();
  struct Case {
    uint8_t type;
    Target target;
    ConnectOptions options;
    std::string error;
  } cases[] = {
      {0, noHost, SomeOptions(), "no host name or address is configured"},
      {1, noUser, SomeOptions(), "no user name is configured for the SSH login"},
      {1, Loopback(22), noKnownHosts, "no known-hosts file is configured for SSH"},
      {1, oddMethod, SomeOptions(), "SSH authentication 3 is not known (0 password, 1 public key, 2 either)"},
      {2, Loopback(22), SomeOptions(), "session type 2 cannot be driven by this Device Vantor"},
      {3, Loopback(22), SomeOptions(), "session type 3 cannot be driven by this Device Vantor"},
      {255, Loopback(22), SomeOptions(), "session type 255 cannot be driven by this Device Vantor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(OpenError(c.type, c.target, 5000ms, c.options), c.error);
  }
}

}  // namespace
}  // namespace vantor_agent_test
