// What the runner relies on from either transport, against real daemons: a shell after the login, bytes
// passed as they are, reads bounded by their deadline, whole floods, and a device that goes away.
#include <algorithm>
#include <future>
#include <thread>
#include <vector>

#include "DaemonFixture.h"

namespace vantor_agent_test {
namespace {

using namespace std::chrono_literals;
using vantor_agent::ChannelError;

TEST_P(TransportTest, LogsInAndRunsAShellCommand) {
  auto channel = OpenLoggedIn(GetParam());
  const std::string output = RunCommand(*channel, "id -un");
  EXPECT_NE(output.find(m_login->Name() + "\r\n"), std::string::npos) << output;
}

// 255 is telnet's IAC and CR NUL its bare CR: the device's bytes arrive as they are, NUL and eighth bit
// included. (What we send is checked byte by byte in TelnetProtocolTest: telnetd strips the eighth bit
// of what a terminal types, as a plain telnet terminal expects.)
TEST_P(TransportTest, TheDevicesBytesArriveAsTheyAre) {
  auto channel = OpenLoggedIn(GetParam());
  const std::string received = RunCommand(*channel, "printf 'A\\377\\377\\000B\\rC\\303\\251\\n'");
  EXPECT_NE(received.find(std::string("A\xff\xff\0B\rC\xc3\xa9\r\n", 11)), std::string::npos) << received;
  if (GetParam() == Transport::Ssh) {
    const std::string sent = RunCommand(*channel, "printf '%s' '\xff\xc3\xa9' | od -An -tx1");
    EXPECT_NE(sent.find(" ff c3 a9\r\n"), std::string::npos) << sent;
  }
}

TEST_P(TransportTest, AReadWithNothingToReadReturnsEmptyAtItsDeadline) {
  auto channel = OpenLoggedIn(GetParam());
  const auto start = Clock::now();
  EXPECT_EQ(channel->read(start + 300ms), "");
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 2s);
  // A deadline already passed still hands out what is there, without waiting.
  EXPECT_EQ(channel->read(start), "");
}

TEST_P(TransportTest, TenMebibytesOfOutputArriveWhole) {
  auto channel = OpenLoggedIn(GetParam());
  // The command line holds no Z: every Z read is output.
  const std::string output = RunCommand(*channel, "head -c 10485760 /dev/zero | tr '\\000' '\\132'", 90s);
  EXPECT_EQ(std::count(output.begin(), output.end(), 'Z'), 10485760);
}

TEST_P(TransportTest, ADeviceKilledDuringAReadEndsTheReadAsClosed) {
  auto channel = OpenLoggedIn(GetParam());
  const auto start = Clock::now();
  auto reading = std::async(std::launch::async, [&] {
    return ErrorOf([&] {
      while (Clock::now() < start + 60s) channel->read(start + 60s);
    });
  });
  std::this_thread::sleep_for(300ms);
  KillDaemon(GetParam());
  ASSERT_EQ(reading.wait_for(10s), std::future_status::ready) << "the read did not end when the device went";
  EXPECT_EQ(reading.get(), "connection closed by the device");
}

TEST_P(TransportTest, WritingToADeviceThatWentFailsAsClosed) {
  auto channel = OpenLoggedIn(GetParam());
  KillDaemon(GetParam());
  // The first writes may still find room in the socket; the loss shows within a few.
  const std::string chunk(64 * 1024, 'x');
  const auto start = Clock::now();
  const std::string error = ErrorOf([&] {
    while (Clock::now() < start + 20s) channel->write(chunk, start + 20s);
  });
  EXPECT_EQ(error, "connection closed by the device");
}

TEST_P(TransportTest, AShellThatExitsEndsTheChannel) {
  auto channel = OpenLoggedIn(GetParam());
  channel->write("exit" + channel->lineEnd(), Clock::now() + 10s);
  const std::string error = ErrorOf([&] {
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) channel->read(deadline);
  });
  EXPECT_EQ(error, "connection closed by the device");
  EXPECT_EQ(ErrorOf([&] { channel->write("echo" + channel->lineEnd(), Clock::now() + 5s); }),
            "connection closed by the device");
}

TEST_P(TransportTest, AClosedChannelRefusesEveryCall) {
  auto channel = OpenLoggedIn(GetParam());
  channel->close();
  channel->close();
  EXPECT_EQ(ErrorOf([&] { channel->read(Clock::now() + 1s); }),
            "the connection to the device is already closed");
  EXPECT_EQ(ErrorOf([&] { channel->write("x", Clock::now() + 1s); }),
            "the connection to the device is already closed");
}

TEST_P(TransportTest, NoDescriptorOutlivesAChannel) {
  OpenLoggedIn(GetParam())->close();  // settles what the first open sets up once (known hosts, libssh)
  const int before = OpenDescriptors();
  {
    auto channel = OpenLoggedIn(GetParam());
    RunCommand(*channel, "true");
  }
  // A refused login leaves nothing either.
  vantor_agent::Target target = GetParam() == Transport::Ssh ? SshTarget() : TelnetTarget();
  target.password = "wrong";
  if (GetParam() == Transport::Ssh) {
    EXPECT_NE(ErrorOf([&] { vantor_agent::OpenChannel(1, target, Options(), Clock::now() + 20s); }), "");
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_P(TransportTest, FiftyChannelsWorkInParallelThreads) {
  constexpr int kChannels = 50;
  std::vector<std::future<std::string>> runs;
  for (int i = 0; i < kChannels; ++i) {
    runs.push_back(std::async(std::launch::async, [this, i]() -> std::string {
      try {
        auto channel = OpenLoggedIn(GetParam(), 60s);
        const std::string output = RunCommand(*channel, "echo channel-$((" + std::to_string(i) + "*3))", 60s);
        return output.find("channel-" + std::to_string(i * 3) + "\r\n") != std::string::npos ? "" : output;
      } catch (const std::exception& error) {
        return error.what();
      }
    }));
  }
  for (int i = 0; i < kChannels; ++i) EXPECT_EQ(runs[i].get(), "") << "channel " << i;
  if (GetParam() == Transport::Ssh) {
    // Fifty first connections to one new host record its key once.
    const std::string known = m_dir.Read("agent/known_hosts");
    EXPECT_EQ(std::count(known.begin(), known.end(), '\n'), 1) << known;
  }
}

INSTANTIATE_TEST_SUITE_P(BothTransports, TransportTest, ::testing::Values(Transport::Telnet, Transport::Ssh),
                         TransportName);

}  // namespace
}  // namespace vantor_agent_test
