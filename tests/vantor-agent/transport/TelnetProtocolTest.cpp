// The telnet channel on the wire, against a scripted device: the options it takes and refuses, what it
// answers when asked for the terminal, and how data is escaped each way.
#include <gtest/gtest.h>

#include "DaemonFixture.h"
#include "RawServer.h"

namespace vantor_agent_test {
namespace {

using namespace std::chrono_literals;

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr int ECHO = 1, SGA = 3, STATUS = 5, TTYPE = 24, NAWS = 31, LINEMODE = 34, NEW_ENVIRON = 39;

TEST(TelnetProtocolTest, NegotiatesAsAPlainTerminalAndEscapesDataBothWays) {
  RawServer device;
  std::string fromAgent;
  device.Serve([&](int fd) {
    SendAll(fd, Bytes({IAC,  WILL, ECHO, IAC,      WILL, SGA,  IAC,    DO,  TTYPE, IAC,        DO,
                       NAWS, IAC,  DO,   LINEMODE, IAC,  WILL, STATUS, IAC, DO,    NEW_ENVIRON}));
    std::string seen = ReceiveUntil(fd, Bytes({IAC, WILL, TTYPE}));
    SendAll(fd, Bytes({IAC, SB, TTYPE, 1, IAC, SE}));
    // Data: a doubled IAC is one 255, CR NUL a bare CR.
    SendAll(fd, "A" + Bytes({IAC, IAC}) + "B" + std::string("\r\0", 2) + "C\r\n");
    fromAgent = ReceiveUntil(fd, std::string("z\r\n"), seen);
  });
  const auto deadline = Clock::now() + 10s;
  auto channel = vantor_agent::OpenChannel(
      0,
      [&] {
        vantor_agent::Target target;
        target.host = "127.0.0.1";
        target.port = device.Port();
        return target;
      }(),
      {}, deadline);
  const std::string received = ReadUntil(*channel, "C\r\n");
  EXPECT_EQ(received,
            "A\xff"
            "B\rC\r\n");
  channel->write("x\xffy\rz" + channel->lineEnd(), deadline);
  device.Join();

  const std::pair<const char*, std::string> expected[] = {
      {"lets the device echo", Bytes({IAC, DO, ECHO})},
      {"suppresses go-ahead", Bytes({IAC, DO, SGA})},
      {"offers its terminal type", Bytes({IAC, WILL, TTYPE})},
      {"names its terminal type", Bytes({IAC, SB, TTYPE, 0, 'v', 't', '1', '0', '0', IAC, SE})},
      {"offers its window size", Bytes({IAC, WILL, NAWS})},
      {"gives 200 x 50", Bytes({IAC, SB, NAWS, 0, 200, 0, 50, IAC, SE})},
      {"refuses line mode", Bytes({IAC, WONT, LINEMODE})},
      {"refuses the device's status", Bytes({IAC, DONT, STATUS})},
      {"refuses to send its environment", Bytes({IAC, WONT, NEW_ENVIRON})},
      {"doubles IAC and pads a bare CR", "x" + Bytes({IAC, IAC}) + "y" + std::string("\r\0", 2) + "z\r\n"},
  };
  for (const auto& [what, bytes] : expected) {
    EXPECT_NE(fromAgent.find(bytes), std::string::npos) << "the agent " << what;
  }
}

}  // namespace
}  // namespace vantor_agent_test
