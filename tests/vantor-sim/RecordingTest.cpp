// The recording of received messages: JSON lines, members in order, secrets masked unless asked.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "TestClient.h"
#include "vantor_sim/Simulator.h"

namespace vantor_sim {
namespace {

using namespace test;
using nlohmann::json;

// Gives each test its own running simulator and its own recording file. Recording is not started
// in SetUp, because the tests differ in the path they use and in whether secrets are shown.
class RecordingTest : public testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests of this fixture never read or overwrite each
    // other's lines.
    path = testing::TempDir() + "vantor_sim_recording_" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + ".jsonl";
    // Port 0 lets the system pick a free port; clients must therefore ask sim.port() for the real
    // one.
    sim.start("127.0.0.1", 0);
  }
  // This runs while `sim` is still alive, so the file may still be open when its name is removed.
  // The result is ignored because some tests never create the file.
  void TearDown() override { std::remove(path.c_str()); }

  // Each line is parsed on its own, so a record spread over two lines throws and fails the test. A
  // file that cannot be opened gives an empty list.
  std::vector<json> lines() const {
    std::vector<json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
  }

  // Sends ConfigSession and reads the recording while the simulator runs.
  json recordedConfigSession() {
    TestClient c(sim.port());
    // request() returns only after the reply has arrived. Reading the file straight afterwards
    // relies on the line being written out before the reply is sent.
    c.request(configSession(3, "dut3", 0, "pw-1", "pw-2"));
    auto all = lines();
    // A gtest ASSERT needs a function that returns void, so a wrong count is thrown instead.
    if (all.size() != 1) throw std::runtime_error("expected one recorded line");
    return all[0];
  }

  std::string path;
  Simulator sim;
};

TEST_F(RecordingTest, WritesOneJsonLinePerMessageWithSecretsMasked) {
  sim.startRecording(path);
  json j = recordedConfigSession();
  EXPECT_EQ(j["connection"], 1);
  EXPECT_EQ(j["kind"], "request");
  // TestClient counts its requests from 1, and this was its first.
  EXPECT_EQ(j["correlationId"], 1);
  EXPECT_EQ(j["msgType"], 0);
  EXPECT_EQ(j["request"], "Dut_1.ConfigSession");

  std::vector<std::string> order;
  for (const auto& m : j["members"]) {
    EXPECT_EQ(m["group"], 1);
    order.push_back(m["name"].get<std::string>() + ":" + m["type"].get<std::string>());
  }
  // The order is the one in which configSession() adds the members. It can be checked because
  // members are a JSON array; the keys of a plain json object are sorted.
  EXPECT_EQ(order, (std::vector<std::string>{"SessionId:uint32", "SessionName:string",
                                             "SessionProfile:string", "StartSessionTestCaseFile:string",
                                             "StopSessionTestCaseFile:string", "HostName:string",
                                             "SessionConfig:struct", "PrivilegedPassword:string"}));
  EXPECT_EQ(j["members"][0]["value"], 3);
  EXPECT_EQ(j["members"][7]["value"], "***");
  // The nested struct is a list of name, type and value entries too, one for each of the eight
  // names in configSession().
  const json& config = j["members"][6]["value"];
  ASSERT_EQ(config.size(), 8u);
  EXPECT_EQ(config[0], (json{{"name", "SessionType"}, {"type", "uint8"}, {"value", 0}}));
  EXPECT_EQ(config[2], (json{{"name", "Port"}, {"type", "uint16"}, {"value", 23}}));
  EXPECT_EQ(config[4], (json{{"name", "Password"}, {"type", "string"}, {"value", "***"}}));
  EXPECT_EQ(config[7], (json{{"name", "IsSimulated"}, {"type", "bool"}, {"value", false}}));

  // Searching the raw text also catches a password that leaked into a field not checked above.
  std::ifstream raw(path);
  std::string text((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("pw-1"), std::string::npos);
  EXPECT_EQ(text.find("pw-2"), std::string::npos);
}

TEST_F(RecordingTest, AnEmptySecretStaysVisibleAsEmpty) {
  sim.startRecording(path);
  TestClient c(sim.port());
  c.request(configSession(4, "dut4", 0, "pw-1", ""));
  auto all = lines();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["members"][7]["value"], "");                 // no privileged password was sent
  EXPECT_EQ(all[0]["members"][6]["value"][4]["value"], "***");  // the session password was
}

TEST_F(RecordingTest, AFailedWriteEndsTheRecording) {
  // This Linux device opens normally but fails writes with "no space left", so recording() is true
  // until the first message has to be written.
  sim.startRecording("/dev/full");
  ASSERT_TRUE(sim.recording());
  TestClient c(sim.port());
  c.request(configSession(5, "dut5", 0, "pw-1", ""));  // still answered
  EXPECT_FALSE(sim.recording());
}

TEST_F(RecordingTest, ShowsSecretsWhenAsked) {
  sim.startRecording(path, true);
  json j = recordedConfigSession();
  EXPECT_EQ(j["members"][7]["value"], "pw-2");
  EXPECT_EQ(j["members"][6]["value"][4]["value"], "pw-1");
}

TEST_F(RecordingTest, ArraysAndStructListsAreNested) {
  sim.startRecording(path);
  TestClient c(sim.port());
  c.request(configPorts(3, {11, 12}, {"eth0", "eth1"}));
  // A peer may send anything; an array of structs with a secret inside is walked and masked too.
  auto m = request("Dut_1.Custom");
  // The list is allocated with new because add_member_and_own() below hands it over to the
  // message.
  auto* list = new lynrpc::Tm_array(lynrpc::TMV_STRUCT);
  lynrpc::Tm_struct entry;
  entry.add_member("User", std::string("u"));
  entry.add_member("Password", std::string("hidden"));
  list->add_member(entry);
  m.add_member_and_own(2, "Accounts", list);
  c.request(m);

  auto all = lines();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]["members"][2], (json{{"group", 1},
                                        {"name", "PortIdList"},
                                        {"type", "array"},
                                        {"elementType", "uint32"},
                                        {"value", {11, 12}}}));
  // Two plain strings in braces make a JSON array; only a list made up of pairs that start with a
  // string becomes an object, as in the check above.
  EXPECT_EQ(all[0]["members"][3]["value"], (json{"eth0", "eth1"}));
  const json& accounts = all[1]["members"][0];
  EXPECT_EQ(accounts["group"], 2);
  EXPECT_EQ(accounts["elementType"], "struct");
  EXPECT_EQ(accounts["value"][0][1], (json{{"name", "Password"}, {"type", "string"}, {"value", "***"}}));

  // The in-process view keeps the real values.
  auto received = sim.received("Dut_1.Custom");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(
      received[0].message.get_member_array(2, "Accounts").get_member_struct(0).get_member_string("Password"),
      "hidden");
}

TEST_F(RecordingTest, UnwritablePathIsAClearError) {
  try {
    sim.startRecording("/nonexistent-dir/rec.jsonl");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // The whole text is compared: the path first, then the failed step, then the system's reason.
    EXPECT_EQ(std::string(e.what()),
              "/nonexistent-dir/rec.jsonl: cannot open recording file: No such file or directory");
  }
}

}  // namespace
}  // namespace vantor_sim
