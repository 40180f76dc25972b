// One reply per request of the catalogue, with its members and types; session and port state.
#include <gtest/gtest.h>

#include <functional>

#include "TestClient.h"
#include "vantor_sim/Simulator.h"

namespace vantor_sim {
namespace {

using namespace test;

class CatalogueTest : public testing::Test {
 protected:
  // The scenario is loaded before the start, so it holds from the first request. The pattern
  // covers LoadConfig and WriteConfig, whose names end in Config, but not ConfigPorts.
  void SetUp() override {
    // No file servers here: the device's transfers are a test of their own.
    sim.loadScenarioText("rules:\n  - {request: \"Dut_1.*Config\", transfer: none}\n");
    // Port 0 lets the system choose a free port; the clients ask sim.port() for it.
    sim.start("127.0.0.1", 0);
  }
  Simulator sim;
};

// The signature strings pair a member's name with its type, and comparing whole vectors also fixes
// the order of the members.
const std::vector<std::string> kPlain = {"Return:bool", "ErrorInfo:string"};

TEST_F(CatalogueTest, AnswersEveryRequestOnceWithTheCatalogueMembers) {
  struct Case {
    std::function<lynrpc::Message()> build;
    std::vector<std::string> signature;
  };
  const uint32_t sid = 7;
  std::vector<Case> cases = {
      {[] {
         auto m = request("Dut_1.ConfigDeviceVantor");
         for (const char* n : {"Workspace", "TclLibPath", "DeviceVantorPath", "EdcScriptPath"}) {
           m.add_member(1, n, std::string("/x"));
         }
         return m;
       },
       kPlain},
      {[&] { return configSession(sid, "dut1", 0); }, kPlain},
      {[&] {
         return configPorts(sid, {11, 12}, {"eth0", "eth1"});
       },
       {"Return:bool", "ErrorInfo:string", "InvalidPortList:array<uint32>"}},
      {[&] { return sessionRequest("Dut_1.StartSession", sid); }, kPlain},
      {[&] { return loadConfig(sid, "127.0.0.1", "running.cfg"); }, kPlain},
      {[&] { return writeConfig(sid, "127.0.0.1", "saved.cfg"); }, kPlain},
      {[&] { return testCaseRequest("Dut_1.Reset", sid, "/t/reset.vxtc"); }, kPlain},
      {[&] { return testCaseRequest("Dut_1.CustomizedCommand", sid, "/t/custom1.vxtc"); },
       {"Return:bool", "ErrorInfo:string", "ColumnCount:uint16", "Result:array<string>"}},
      {[&] { return testCaseRequest("Dut_1.GetAllPorts", sid, "/t/ports.vxtc"); },
       {"Return:bool", "ErrorInfo:string", "PortList:array<string>", "PortStatusList:array<string>"}},
      {[&] {
         return getPortStatus(sid, {11, 12});
       },
       {"ErrNo:string", "ErrorInfo:string", "PortStatusList:array<string>"}},
      {[&] {
         return requestPortStats(500, 60000, sid, {11, 12});
       },
       kPlain},
      {[] { return deleteSubscription("Dut_1.DeletePortStatsNotification", 500); }, kPlain},
      {[&] { return requestPolling(501, 60000, sid, "/t/poll.vxtc"); }, kPlain},
      {[] { return deleteSubscription("Dut_1.DeletePollingNotification", 501); }, kPlain},
      {[&] { return runRecordedFile(sid, "/ws", "/t/run.vxtc"); },
       {"Return:string", "ErrorInfo:string", "ColumnCount:uint16", "Result:array<string>"}},
      {[&] { return sessionRequest("Dut_1.StopSession", sid); }, kPlain},
      {[&] { return deleteSession(sid); }, kPlain},
  };
  ASSERT_EQ(cases.size(), 17u);

  TestClient client(sim.port());
  for (const Case& c : cases) {
    lynrpc::Message req = c.build();
    SCOPED_TRACE(req.get_request_name());
    uint32_t id = client.send(req);
    auto reply = client.replyTo(id);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, FrameKind::Reply);
    EXPECT_EQ(reply->correlationId, id);
    EXPECT_EQ(reply->message.get_request_name(), req.get_request_name());
    EXPECT_EQ(reply->message.get_msg_type(), 0);
    EXPECT_EQ(memberSignature(reply->message), c.signature);
    // Without a scenario everything succeeds.
    const auto& r = reply->message;
    if (r.has_member(1, "ErrNo")) {
      EXPECT_EQ(r.get_member_string(1, "ErrNo"), "NONE");
    } else if (r.find(1, "Return")->type() == lynrpc::TMV_STRING) {
      EXPECT_EQ(r.get_member_string(1, "Return"), "NONE");
    } else {
      EXPECT_TRUE(r.get_member_bool(1, "Return"));
    }
    EXPECT_EQ(r.get_member_string(1, "ErrorInfo"), "");
  }
  // Exactly one reply each: a last round trip finds nothing else queued before its own answer.
  auto last = client.replyTo(client.send(sessionRequest("Dut_1.StopSession", sid)));
  ASSERT_TRUE(last);
  EXPECT_EQ(client.pendingReplies(), 0u);
  EXPECT_EQ(sim.received().size(), 18u);
}

TEST_F(CatalogueTest, DefaultDataIsPlausible) {
  TestClient client(sim.port());
  connectSession(client, 3, "dut3");
  auto custom = client.request(testCaseRequest("Dut_1.CustomizedCommand", 3, "/t/custom1.vxtc")).message;
  EXPECT_EQ(custom.get_member_uint16(1, "ColumnCount"), 3);
  EXPECT_EQ(textList(custom, "Result"), (std::vector<std::string>{"1", "2", "3"}));

  // A session that declared no ports gets a few of the simulator's own.
  auto all = client.request(testCaseRequest("Dut_1.GetAllPorts", 3, "/t/ports.vxtc")).message;
  EXPECT_EQ(textList(all, "PortList"),
            (std::vector<std::string>{"GigabitEthernet0/0", "GigabitEthernet0/1", "GigabitEthernet0/2"}));
  EXPECT_EQ(textList(all, "PortStatusList"), (std::vector<std::string>{"UP", "UP", "DOWN"}));

  auto unknown = client.request(request("Dut_1.NoSuchThing")).message;
  EXPECT_FALSE(unknown.get_member_bool(1, "Return"));
  EXPECT_EQ(unknown.get_member_string(1, "ErrorInfo"), "unknown request Dut_1.NoSuchThing");
}

TEST_F(CatalogueTest, KeepsSessionsPortsAndOpenState) {
  TestClient client(sim.port());
  auto status = [&](uint32_t sid) {
    auto r = client.request(getPortStatus(sid, {21, 22})).message;
    return r.get_member_string(1, "ErrNo") + " [" + r.get_member_string(1, "ErrorInfo") + "] " +
           std::to_string(textList(r, "PortStatusList").size());
  };

  const std::string unknown = "SESSION_NOT_OPEN [unknown session (handle 9) is not open] 0";
  const std::string closed = "SESSION_NOT_OPEN [session lab-dut (handle 9) is not open] 0";
  EXPECT_EQ(status(9), unknown);  // never declared
  client.request(configSession(9, "lab-dut", 1));
  client.request(configPorts(9, {21, 22}, {"ge-0/0/1", "ge-0/0/2"}));
  EXPECT_EQ(status(9), closed);  // declared, not open

  client.request(sessionRequest("Dut_1.StartSession", 9));
  EXPECT_EQ(status(9), "NONE [] 2");
  auto all = client.request(testCaseRequest("Dut_1.GetAllPorts", 9, "/t/ports.vxtc")).message;
  EXPECT_EQ(textList(all, "PortList"), (std::vector<std::string>{"ge-0/0/1", "ge-0/0/2"}));
  EXPECT_EQ(textList(all, "PortStatusList"), (std::vector<std::string>{"UP", "UP"}));

  auto sessions = sim.sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].id, 9u);
  EXPECT_EQ(sessions[0].name, "lab-dut");
  EXPECT_EQ(sessions[0].type, 1);
  EXPECT_EQ(sessions[0].host, "10.0.0.7");
  EXPECT_EQ(sessions[0].startFile, "/t/Vexor/telnetconnection.vxtc");
  EXPECT_TRUE(sessions[0].open);
  EXPECT_EQ(sessions[0].ports,
            (std::vector<std::pair<uint32_t, std::string>>{{21, "ge-0/0/1"}, {22, "ge-0/0/2"}}));

  client.request(sessionRequest("Dut_1.StopSession", 9));
  EXPECT_EQ(status(9), closed);

  client.request(sessionRequest("Dut_1.StartSession", 9));
  client.request(deleteSession(9));
  EXPECT_EQ(status(9), unknown);
  EXPECT_TRUE(sim.sessions().empty());
}

// What runs on the device needs the session's connect first: never started, stopped, deleted or unknown,
// the session is named in the refusal, and nothing is moved or subscribed. Declaring it, its ports, a
// replay on it and the end of a subscription need no open session.
TEST_F(CatalogueTest, RefusesWorkOnASessionThatIsNotOpen) {
  sim.loadScenarioText("");  // without "transfer: none", a load or write that got through would move a file
  TestClient client(sim.port());
  const uint32_t sid = 12;
  const std::vector<lynrpc::Message> needsOpen = {
      loadConfig(sid, "127.0.0.1", "running.cfg"),
      writeConfig(sid, "127.0.0.1", "saved.cfg"),
      testCaseRequest("Dut_1.Reset", sid, "/t/reset.vxtc"),
      testCaseRequest("Dut_1.CustomizedCommand", sid, "/t/custom1.vxtc"),
      testCaseRequest("Dut_1.GetAllPorts", sid, "/t/ports.vxtc"),
      getPortStatus(sid, {31}),
      requestPortStats(600, 20, sid, {31}),
      requestPolling(601, 20, sid, "/t/poll.vxtc"),
  };
  // Each reply as "name: status [ErrorInfo] n", n the entries of its result columns and port lists.
  auto replies = [&] {
    std::vector<std::string> out;
    for (const auto& m : needsOpen) {
      const auto r = client.request(m).message;
      std::string status = r.has_member(1, "ErrNo") ? r.get_member_string(1, "ErrNo")
                                                    : (r.get_member_bool(1, "Return") ? "true" : "false");
      std::size_t entries = 0;
      for (const char* list : {"Result", "PortList", "PortStatusList"})
        if (r.has_member(1, list)) entries += textList(r, list).size();
      out.push_back(m.get_request_name() + ": " + status + " [" + r.get_member_string(1, "ErrorInfo") + "] " +
                    std::to_string(entries));
    }
    return out;
  };
  auto refused = [&](const std::string& info) {
    std::vector<std::string> out;
    for (const auto& m : needsOpen) {
      const char* status = m.get_request_name() == "Dut_1.GetPortStatus" ? "SESSION_NOT_OPEN" : "false";
      out.push_back(m.get_request_name() + ": " + status + " [" + info + "] 0");
    }
    return out;
  };
  const std::string unknown = "unknown session (handle 12) is not open";
  const std::string closed = "session r1-s (handle 12) is not open";

  EXPECT_EQ(replies(), refused(unknown));
  client.request(configSession(sid, "r1-s", 0));
  EXPECT_EQ(replies(), refused(closed));  // declared, never started
  for (const auto& m : {configPorts(sid, {31}, {"ge-0/0/1"}), runRecordedFile(sid, "/ws", "/t/run.vxtc"),
                        deleteSubscription("Dut_1.DeletePortStatsNotification", 600),
                        deleteSubscription("Dut_1.DeletePollingNotification", 601),
                        sessionRequest("Dut_1.StopSession", sid)}) {
    SCOPED_TRACE(m.get_request_name());
    const auto r = client.request(m).message;
    const lynrpc::Tm_value* ret = r.find(1, "Return");
    ASSERT_NE(ret, nullptr);
    EXPECT_TRUE(ret->type() == lynrpc::TMV_STRING ? ret->as_string() == "NONE" : ret->as_bool());
  }

  client.request(sessionRequest("Dut_1.StartSession", sid));
  EXPECT_TRUE(client.request(needsOpen[3]).message.get_member_bool(1, "Return"));  // open, it runs
  client.request(sessionRequest("Dut_1.StopSession", sid));
  EXPECT_EQ(replies(), refused(closed));

  client.request(sessionRequest("Dut_1.StartSession", sid));
  client.request(deleteSession(sid));
  EXPECT_EQ(replies(), refused(unknown));

  EXPECT_TRUE(sim.transfers().empty());
  EXPECT_EQ(sim.subscriptionCount(), 0u);
  EXPECT_FALSE(client.nextNotification(std::chrono::milliseconds(100)));
}

TEST_F(CatalogueTest, ReplaysOnlyOnADeclaredSessionUnderItsRules) {
  TestClient client(sim.port());
  auto run = [&](uint32_t sid) {
    auto r = client.request(runRecordedFile(sid, "/ws/", "tests/a.vxtc")).message;
    return r.get_member_string(1, "Return") + " [" + r.get_member_string(1, "ErrorInfo") + "] " +
           std::to_string(r.get_member_uint16(1, "ColumnCount")) + " " +
           std::to_string(textList(r, "Result").size());
  };
  EXPECT_EQ(run(8), "INVALID_PARAM [session 8 is not declared] 0 0");
  client.request(configSession(8, "ExternalDummyDevice 1", 3));
  EXPECT_EQ(run(8), "NONE [] 3 3");

  // Rules match the declared session's name and the relative test-case file.
  sim.loadScenarioText(
      "rules:\n  - request: Dut_1.RunRecordedFile\n    session: \"ExternalDummyDevice *\"\n"
      "    testCase: \"tests/*\"\n    Return: UNKNOWN_ERROR\n    ErrorInfo: \"replay aborted\"\n");
  EXPECT_EQ(run(8), "UNKNOWN_ERROR [replay aborted] 0 0");
}

TEST_F(CatalogueTest, ConfigPortsRejectsMismatchedListsAndNamedInvalidPorts) {
  TestClient client(sim.port());
  // Three ids against two names cannot be paired, so the whole request is refused.
  auto bad = client.request(configPorts(4, {1, 2, 3}, {"a", "b"})).message;
  EXPECT_FALSE(bad.get_member_bool(1, "Return"));
  EXPECT_EQ(bad.get_member_string(1, "ErrorInfo"), "PortIdList has 3 entries but PortList has 2");

  // The rule names ports, but the reply lists ids: b and c are second and third in PortList, so
  // ids 2 and 3 come back. Return stays true, so a caller has to read InvalidPortList to notice
  // them.
  sim.loadScenarioText("rules:\n  - request: Dut_1.ConfigPorts\n    InvalidPorts: [b, c]\n");
  auto r = client.request(configPorts(4, {1, 2, 3}, {"a", "b", "c"})).message;
  EXPECT_TRUE(r.get_member_bool(1, "Return"));
  EXPECT_EQ(u32List(r, "InvalidPortList"), (std::vector<uint32_t>{2, 3}));
}

}  // namespace
}  // namespace vantor_sim
