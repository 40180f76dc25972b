// Scenario rules as the peer sees them: outcomes, globs, delay, no reply and a dropped connection.
#include <gtest/gtest.h>

#include "TestClient.h"
#include "vantor_sim/Simulator.h"

namespace vantor_sim {
namespace {

using namespace test;

class ScenarioRulesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The order of the rules matters, because the first match wins. Both CustomizedCommand rules
    // fit session "lab-1" with custom1.vxtc, and the upper one decides.
    sim.loadScenarioText(R"(
rules:
  - request: Dut_1.CustomizedCommand
    testCase: "*/offline.vxtc"
    Return: true
  - request: Dut_1.CustomizedCommand
    testCase: "*/custom1.vxtc"
    Return: false
    ErrorInfo: "prompt not found"
  - request: Dut_1.CustomizedCommand
    session: "lab-*"
    ColumnCount: 4
    Result: ["10", "20.5", "30", "ok"]
  - request: Dut_1.GetPortStatus
    ErrNo: UNKNOWN_ERROR
    ErrorInfo: "device busy"
  - request: Dut_1.RunRecordedFile
    Return: INVALID_PARAM
  - request: Dut_1.GetAllPorts
    PortList: [ge1, ge2]
    PortStatus: {ge2: DOWN}
  - request: Dut_1.StartSession
    session: slow
    delayMs: 300
  - request: Dut_1.Reset
    noReply: true
  - request: Dut_1.LoadConfig
    dropConnection: true
)");
    sim.start("127.0.0.1", 0);
    client = std::make_unique<TestClient>(sim.port());
    // Id 1 matches "lab-*", id 2 matches no session rule, and id 3 gets the delayed StartSession.
    client->request(configSession(1, "lab-1", 0));
    client->request(configSession(2, "bench-2", 0));
    client->request(configSession(3, "slow", 0));
  }

  Simulator sim;
  // Declared after `sim`, so it is destroyed first and closes its socket while the simulator still
  // exists.
  std::unique_ptr<TestClient> client;
};

TEST_F(ScenarioRulesTest, RulesDecideTheReply) {
  struct Case {
    lynrpc::Message request;
    const char* member;
    const char* expected;  // the member's value as text
  };
  auto custom = [](uint32_t sid, const char* file) {
    return testCaseRequest("Dut_1.CustomizedCommand", sid, file);
  };
  const auto run = runRecordedFile(1, "/ws", "/t/run.vxtc");
  // Sessions 1 and 2 are open; 3 stays closed, where the simulator refuses unless a rule decides.
  for (uint32_t sid : {1u, 2u}) client->request(sessionRequest("Dut_1.StartSession", sid));
  std::vector<Case> cases = {
      // Test-case glob wins over the session rule below it.
      {custom(1, "/lib/DemoDUT/custom1.vxtc"), "Return", "false"},
      {custom(1, "/lib/DemoDUT/custom1.vxtc"), "ErrorInfo", "prompt not found"},
      // Session glob.
      {custom(1, "/lib/DemoDUT/custom2.vxtc"), "ColumnCount", "4"},
      {custom(1, "/lib/DemoDUT/custom2.vxtc"), "Result", "10,20.5,30,ok"},
      // No rule: the simulator's own answer.
      {custom(2, "/lib/DemoDUT/custom2.vxtc"), "Result", "1,2,3"},
      {custom(2, "/lib/DemoDUT/custom2.vxtc"), "Return", "true"},
      {getPortStatus(1, {5}), "ErrNo", "UNKNOWN_ERROR"},
      {getPortStatus(1, {5}), "ErrorInfo", "device busy"},
      {getPortStatus(1, {5}), "PortStatusList", ""},
      {run, "Return", "INVALID_PARAM"},
      {testCaseRequest("Dut_1.GetAllPorts", 2, "/t/p.vxtc"), "PortList", "ge1,ge2"},
      {testCaseRequest("Dut_1.GetAllPorts", 2, "/t/p.vxtc"), "PortStatusList", "UP,DOWN"},
      // Rules win over the closed session: Return, ErrNo and ErrorInfo as the rule gives them.
      {custom(3, "/t/offline.vxtc"), "Return", "true"},
      {custom(3, "/t/offline.vxtc"), "ErrorInfo", ""},
      {custom(3, "/t/offline.vxtc"), "Result", "1,2,3"},
      {custom(3, "/lib/DemoDUT/custom1.vxtc"), "ErrorInfo", "prompt not found"},
      {getPortStatus(3, {5}), "ErrNo", "UNKNOWN_ERROR"},
      {getPortStatus(3, {5}), "ErrorInfo", "device busy"},
      // A rule without Return, ErrNo or ErrorInfo leaves the refusal as it is.
      {testCaseRequest("Dut_1.GetAllPorts", 3, "/t/p.vxtc"), "Return", "false"},
      {testCaseRequest("Dut_1.GetAllPorts", 3, "/t/p.vxtc"), "ErrorInfo",
       "session slow (handle 3) is not open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.get_request_name() + " " + c.member);
    const auto reply = client->request(c.request).message;
    const lynrpc::Tm_value* v = reply.find(1, c.member);
    ASSERT_NE(v, nullptr);
    std::string text;
    switch (v->type()) {
      case lynrpc::TMV_BOOL:
        text = v->as_bool() ? "true" : "false";
        break;
      case lynrpc::TMV_UINT16:
        text = std::to_string(v->as_uint16());
        break;
      case lynrpc::TMV_STRING:
        text = v->as_string();
        break;
      case lynrpc::TMV_ARRAY:
        for (const auto& s : textList(reply, c.member)) text += (text.empty() ? "" : ",") + s;
        break;
      default:
        FAIL() << "unexpected type";
    }
    EXPECT_EQ(text, c.expected);
  }
}

TEST_F(ScenarioRulesTest, FailedStartLeavesTheSessionClosed) {
  // Loading again replaces the fixture's rules while the client stays connected. No ErrorInfo is
  // given, so the reply must carry the default failure text.
  sim.loadScenarioText("rules:\n  - request: Dut_1.StartSession\n    Return: false\n");
  auto r = client->request(sessionRequest("Dut_1.StartSession", 2)).message;
  EXPECT_FALSE(r.get_member_bool(1, "Return"));
  EXPECT_EQ(r.get_member_string(1, "ErrorInfo"), "simulated failure of Dut_1.StartSession");
  // None of the three sessions was started with success, so none may be open.
  for (const auto& s : sim.sessions()) EXPECT_FALSE(s.open) << s.name;
}

TEST_F(ScenarioRulesTest, DelayedReplyComesAfterALaterOne) {
  // Session 3 is named "slow" and waits 300 ms; session 2 has no delay rule. send() does not wait,
  // so both requests are under way together.
  uint32_t slow = client->send(sessionRequest("Dut_1.StartSession", 3));
  uint32_t fast = client->send(sessionRequest("Dut_1.StartSession", 2));
  // While waiting, replyTo() keeps replies with other ids. The look with a zero timeout below
  // reads nothing new from the socket; it only shows that the slow reply was not among those kept.
  auto first = client->replyTo(fast);
  ASSERT_TRUE(first);
  // The delayed one is still due.
  EXPECT_FALSE(client->replyTo(slow, std::chrono::milliseconds(0)));
  auto second = client->replyTo(slow);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->message.get_member_bool(1, "Return"));
}

TEST_F(ScenarioRulesTest, NoReplyAnswersNothingButLaterRequestsStillWork) {
  uint32_t silent = client->send(testCaseRequest("Dut_1.Reset", 1, "/t/reset.vxtc"));
  // The second request serves as a marker: once its reply is here, an answer to the silent one
  // would already be among the kept replies.
  auto next = client->replyTo(client->send(sessionRequest("Dut_1.StopSession", 1)));
  ASSERT_TRUE(next);
  // Requests are answered in order; a reply to the silent one would have come first.
  EXPECT_FALSE(client->replyTo(silent, std::chrono::milliseconds(0)));
  // Shows that the request did arrive, so the silence comes from the rule and not from a lost
  // message.
  EXPECT_TRUE(sim.waitForRequest("Dut_1.Reset", std::chrono::seconds(1)));
}

TEST_F(ScenarioRulesTest, DropConnectionClosesOnlyThatPeer) {
  // Connected before the drop, to show that an existing connection survives; `again` connects
  // afterwards, to show that new ones are still accepted.
  TestClient other(sim.port());
  // Uses send(), because request() would throw when no reply comes.
  client->send(testCaseRequest("Dut_1.LoadConfig", 1, "/t/load.vxtc"));
  EXPECT_TRUE(client->waitClosed());
  EXPECT_TRUE(other.request(sessionRequest("Dut_1.StartSession", 1)).message.get_member_bool(1, "Return"));
  TestClient again(sim.port());
  EXPECT_TRUE(again.request(sessionRequest("Dut_1.StopSession", 1)).message.get_member_bool(1, "Return"));
  EXPECT_TRUE(sim.connectionErrors().empty());  // a drop asked for is no error
}

}  // namespace
}  // namespace vantor_sim
