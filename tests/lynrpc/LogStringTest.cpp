/*
 * Checks the exact text to_log_string() gives for messages built in memory: request name, message
 * type, then the members in insertion order as group:name(type)=value. Whole strings are compared,
 * so a change in spacing, quoting or number format fails here. Values under the password names
 * used here are replaced by three asterisks unless the second argument is false.
 */
#include <gtest/gtest.h>
#include <lynrpc/lynrpc.h>

#include <string>

#include "TestArrays.h"

namespace {

using namespace lynrpc;

Message ConfigSession() {
  // The null pointer ends the name list. add_member() on this struct takes a position in the list
  // instead of a name, so 2 means Password.
  static const char* const kNames[] = {"SessionType", "Port", "Password", nullptr};
  Message m;
  m.set_request_name("Dut_1.ConfigSession");
  m.add_member(1, "SessionId", uint32_t{7});
  m.add_member(1, "HostName", "10.0.0.1");
  auto* config = new Tm_prenamed_struct();
  config->clear(kNames);
  config->add_member(0, uint8_t{1});
  config->add_member(1, uint16_t{22});
  config->add_member(2, "s3cret");
  m.add_member_and_own(1, "SessionConfig", config);
  m.add_member(1, "PrivilegedPassword", "en4ble");
  return m;
}

TEST(LogString, ShowsMembersWithTypesAndMasksSecrets) {
  EXPECT_EQ(to_log_string(ConfigSession()),
            "Dut_1.ConfigSession type=0 {1:SessionId(uint32)=7, 1:HostName(string)=\"10.0.0.1\", "
            "1:SessionConfig(struct)={SessionType(uint8)=1, Port(uint16)=22, Password(string)=***}, "
            "1:PrivilegedPassword(string)=***}");
  EXPECT_EQ(to_log_string(ConfigSession(), false),
            "Dut_1.ConfigSession type=0 {1:SessionId(uint32)=7, 1:HostName(string)=\"10.0.0.1\", "
            "1:SessionConfig(struct)={SessionType(uint8)=1, Port(uint16)=22, Password(string)=\"s3cret\"}, "
            "1:PrivilegedPassword(string)=\"en4ble\"}");
}

TEST(LogString, MasksAtAnyDepthAndWalksDerivedArrays) {
  Tm_struct login;
  login.add_member("UserName", "admin");
  login.add_member("Password", "pw1");
  Tm_array logins(TMV_STRUCT);
  logins.add_member(login);
  Message inner;
  inner.set_msg_type(2);
  inner.set_request_name("Dut_1.Inner");
  inner.add_member(1, "Password", "pw2");
  std::vector<uint32_t> ids{3, 4};

  Message m;
  m.set_request_name("Dut_1.X");
  m.add_member(1, "Logins", logins);
  m.add_member(2, "Inner", inner);
  // This array keeps its ids outside Tm_array, so 3 and 4 reach the log only through its own
  // overrides.
  m.add_member_and_own(1, "PortIdList", new lynrpc_test::IdListArray(ids));
  const std::string text = to_log_string(m);
  EXPECT_EQ(text,
            "Dut_1.X type=0 {1:Logins(array<struct>)=[{UserName(string)=\"admin\", Password(string)=***}], "
            "2:Inner(message)=<Dut_1.Inner type=2 {1:Password(string)=***}>, "
            "1:PortIdList(array<uint32>)=[3, 4]}");
  // Both secrets begin with pw and no other text here does, so this catches a leak at either
  // depth.
  EXPECT_EQ(text.find("pw"), std::string::npos);
}

TEST(LogString, StaysOnOneLineAndShowsEveryKind) {
  Message m;
  m.set_request_name("Dut_1.Y");
  // Newline, tab, quote, backslash and a control character must each come out escaped, or one
  // entry could spread over several log lines.
  m.add_member(1, "ErrorInfo", "line1\nline2\t\"q\"\\\x01");
  m.add_member(1, "Small", int8_t{-3});
  m.add_member(1, "Rate", 0.1);
  m.add_member(1, "Return", false);
  // The number counts milliseconds since 1970 in UTC, so its last three digits become the .123 of
  // the expected text.
  m.add_member(1, "When", Tm_date{1700000000123});
  m.add_member(1, "Blob", Tm_binary{0xde, 0xad});
  m.add_member(1, "Config", Tm_file{"a.vxtc", Tm_binary(3, 0)});
  EXPECT_EQ(to_log_string(m),
            "Dut_1.Y type=0 {1:ErrorInfo(string)=\"line1\\nline2\\t\\\"q\\\"\\\\\\x01\", 1:Small(int8)=-3, "
            "1:Rate(double)=0.1, 1:Return(bool)=false, 1:When(date)=2023-11-14T22:13:20.123Z, "
            "1:Blob(binary)=<2 bytes dead>, 1:Config(file)=<file \"a.vxtc\", 3 bytes>}");
}

}  // namespace
