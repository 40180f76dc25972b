// The device side of LoadConfig and WriteConfig: where the file goes, and how a failed transfer or a rule
// decides the reply. The servers here are absent or refuse, so no file really moves (that is the commands'
// and the host shell's test).
#include <gtest/gtest.h>

#include "TestClient.h"
#include "vantor_sim/Simulator.h"

namespace vantor_sim {
namespace {

using namespace test;

// The device tries a refused connection again for at most the request's WaitTime.
constexpr uint16_t kWait = 1;

TEST(TransferTest, AFailedTransferFailsTheReplyUnlessARuleDecides) {
  // A loopback FTP port that nobody serves refuses at once.
  const uint16_t closed = freeLoopbackPort(false);
  Simulator sim;
  sim.setFileServers({"127.0.0.1", 9, closed});
  sim.loadScenarioText(
      "rules:\n"
      "  - {request: Dut_1.LoadConfig, testCase: \"*/load.vxtc\", session: forced, Return: true, transfer: "
      "ftp}\n"
      "  - {request: Dut_1.LoadConfig, session: skip, transfer: none}\n"
      "  - {request: Dut_1.LoadConfig, session: noted, ErrorInfo: \"flash busy\", transfer: ftp}\n"
      "  - {request: Dut_1.LoadConfig, transfer: ftp}\n");
  sim.start();
  TestClient client(sim.port());
  connectSession(client, 1, "plain");
  connectSession(client, 2, "forced");
  connectSession(client, 3, "skip");
  connectSession(client, 4, "noted");
  const std::string url = "ftp://127.0.0.1:" + std::to_string(closed) + "/a%20b/x.cfg";

  auto failed = client.request(loadConfig(1, "192.0.2.200", "a b/x.cfg", kWait)).message;
  EXPECT_FALSE(failed.get_member_bool(1, "Return"));
  const std::string info = failed.get_member_string(1, "ErrorInfo");
  EXPECT_EQ(info.rfind("download of " + url + " failed: ", 0), 0u) << info;

  auto forced = client.request(loadConfig(2, "192.0.2.200", "a b/x.cfg", kWait)).message;
  EXPECT_TRUE(forced.get_member_bool(1, "Return"));
  EXPECT_EQ(forced.get_member_string(1, "ErrorInfo"), "");

  auto skipped = client.request(loadConfig(3, "192.0.2.200", "x.cfg", kWait)).message;
  EXPECT_TRUE(skipped.get_member_bool(1, "Return"));

  // A rule's ErrorInfo without a Return: the failed transfer still fails the reply, with the rule's text.
  auto noted = client.request(loadConfig(4, "192.0.2.200", "a b/x.cfg", kWait)).message;
  EXPECT_FALSE(noted.get_member_bool(1, "Return"));
  EXPECT_EQ(noted.get_member_string(1, "ErrorInfo"), "flash busy");

  const auto moved = sim.transfers();
  ASSERT_EQ(moved.size(), 3u);  // none for "skip"
  for (const auto& t : moved) {
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.url, url);  // the given address, never the request's IpAddr
    EXPECT_EQ(t.direction, "download");
    EXPECT_EQ(t.request, "Dut_1.LoadConfig");
  }
  EXPECT_EQ(moved[0].sessionId, 1u);
  EXPECT_EQ(moved[1].sessionId, 2u);
}

TEST(TransferTest, NoFileServerAddressIsAClearFailure) {
  Simulator sim;
  sim.start();
  TestClient client(sim.port());
  connectSession(client, 1, "r1");
  auto reply = client.request(loadConfig(1, "0.0.0.0", "x.cfg", kWait)).message;
  EXPECT_FALSE(reply.get_member_bool(1, "Return"));
  EXPECT_EQ(reply.get_member_string(1, "ErrorInfo"), "no file-server address to reach (IpAddr \"0.0.0.0\")");
}

// The request's IpAddr decides where the device sends traffic only while it names this machine; TEST-NET and
// private addresses, and host names, fail before anything is sent.
TEST(TransferTest, AnAddressOffThisMachineIsRefusedUnsent) {
  Simulator sim;
  sim.start();
  TestClient client(sim.port());
  uint32_t sid = 1;
  for (const std::string address : {"192.0.2.200", "10.255.255.1", "2001:db8::1", "files.example"}) {
    connectSession(client, sid, "s" + std::to_string(sid));
    auto reply = client.request(loadConfig(sid++, address, "x.cfg", kWait)).message;
    EXPECT_FALSE(reply.get_member_bool(1, "Return")) << address;
    EXPECT_EQ(
        reply.get_member_string(1, "ErrorInfo"),
        "the file server at \"" + address +
            "\" is not on this machine; the simulated device reaches only loopback or this machine's own "
            "addresses");
  }
  for (const auto& t : sim.transfers()) EXPECT_FALSE(t.ok);
}

}  // namespace
}  // namespace vantor_sim
