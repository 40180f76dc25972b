// Plug-in code is written with the library's bare names; this file must compile without any lynrpc:: prefix.
#include <gtest/gtest.h>

#include <lynrpc/lynrpc.h>

namespace {

// The entry with a null text ends the table; the lookup is given no length, so it has nothing else
// to stop at.
const Tm_enum_entry kStatus[] = {{0, "NONE"}, {1, "SESSION_NOT_OPEN"}, {0, nullptr}};

TEST(BareNames, MessageArraysAndEnumsNeedNoNamespace) {
  Message m;
  m.clear(1);
  m.set_msg_type(0);
  m.set_request_name("Dut_1.GetAllPorts");
  // No element type is named here, yet the array must report TMV_STRING once the two strings are
  // in.
  Tm_array* ports = new Tm_array();
  ports->reserve(2);
  ports->add_member(std::string("eth0"));
  ports->add_member(std::string("eth1"));
  // The message takes ownership of the array, so there is no delete here.
  m.add_member_and_own(1, "PortList", ports);
  m.add_member(1, "WaitTime", static_cast<uint16_t>(30));

  const Tm_array& read = m.get_member_array(1, "PortList");
  ASSERT_EQ(read.get_member_count(), 2);
  EXPECT_EQ(read.get_value_type(), TMV_STRING);
  EXPECT_EQ(read.get_member_string(1), "eth1");
  EXPECT_EQ(m.get_member_uint16(1, "WaitTime"), 30);
  EXPECT_EQ(tms_string_to_enum("SESSION_NOT_OPEN", kStatus), 1);
  EXPECT_THROW(read.get_member_uint32(0), Tm_type_mismatch_exception);
}

}  // namespace
