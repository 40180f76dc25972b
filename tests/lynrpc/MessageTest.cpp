/*
 * Covers the in-memory Message: members kept in insertion order under a group and a name, typed
 * getters, deep copies, ordered equality, and the text-to-code lookup for enums. Most message
 * tests start from Sample(), whose four members give the positions, types and error texts they
 * check. Nothing is encoded here; values are stored and read back in the same process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lynrpc/lynrpc.h>

#include <functional>
#include <memory>
#include <string>

#include "TestArrays.h"

namespace {

using lynrpc::Tm_value;

// Group 2's member sits between members of group 1 on purpose: order across groups and the
// clearing of one group can only be seen when the groups are mixed.
Message Sample() {
  Message m;
  m.set_msg_type(0);
  m.set_request_name("Dut_1.ConfigPorts");
  m.add_member(1, "SessionId", uint32_t{7});
  m.add_member(2, "Other", true);
  m.add_member(1, "TestCaseFile", "get_ports.vxtc");
  auto* ports = new Tm_array(lynrpc::TMV_STRING);
  ports->add_member("eth0");
  ports->add_member("eth1");
  m.add_member_and_own(1, "PortList", ports);
  return m;
}

TEST(Message, KeepsInsertionOrderAcrossGroupsAndClearsOneGroup) {
  Message m = Sample();
  std::vector<std::string> names;
  for (const lynrpc::Tm_member& member : m.members()) names.push_back(member.name);
  EXPECT_THAT(names, ::testing::ElementsAre("SessionId", "Other", "TestCaseFile", "PortList"));

  // Clearing group 1 removes three of the four members but leaves group 2 and the request name
  // alone.
  m.clear(1);
  ASSERT_EQ(m.members().size(), 1u);
  EXPECT_TRUE(m.get_member_bool(2, "Other"));
  EXPECT_EQ(m.get_request_name(), "Dut_1.ConfigPorts");
}

TEST(Message, AddingAnExistingNameReplacesInPlace) {
  Message m = Sample();
  // The new value has another type than the old uint32. The member still keeps position 0 and the
  // count stays 4, so replacing is not a removal followed by an append.
  m.add_member(1, "SessionId", "now a text");
  EXPECT_EQ(m.members()[0].name, "SessionId");
  EXPECT_EQ(m.get_member_string(1, "SessionId"), "now a text");
  EXPECT_EQ(m.members().size(), 4u);
}

TEST(Message, LiteralTextIsAStringNotABool) {
  Message m;
  // A string literal converts to bool by a built-in conversion, which C++ prefers to building a
  // std::string. Without an overload for literals this would store true.
  m.add_member(1, "Text", "abc");
  EXPECT_EQ(m.find(1, "Text")->type(), lynrpc::TMV_STRING);
}

TEST(Message, GetterErrorsNameTheMember) {
  const Message m = Sample();
  struct Case {
    const char* label;
    std::function<void()> call;
    std::string text;
    // Both fields hold type codes. Asking for SessionId, a uint32 (5), as a uint16 (3) gives 5 and
    // 3: no conversion is tried, although the stored 7 would fit.
    int elementType;  // -1: a missing member
    int requestedType;
  };
  const Case cases[] = {
      {"missing", [&] { m.get_member_bool(1, "Return"); }, "Message has no member 'Return' in group 1", -1,
       -1},
      {"other group", [&] { m.get_member_uint32(3, "SessionId"); },
       "Message has no member 'SessionId' in group 3", -1, -1},
      {"wrong type", [&] { m.get_member_uint16(1, "SessionId"); },
       "Message member 'SessionId' in group 1 is uint32, not uint16", 5, 3},
      {"string as bool", [&] { m.get_member_bool(1, "TestCaseFile"); },
       "Message member 'TestCaseFile' in group 1 is string, not bool", 10, 9},
      {"array as string", [&] { m.get_member_string(1, "PortList"); },
       "Message member 'PortList' in group 1 is array, not string", 12, 10},
      {"scalar as array", [&] { m.get_member_array(2, "Other"); },
       "Message member 'Other' in group 2 is bool, not array", 9, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      c.call();
      ADD_FAILURE() << "no exception";
    } catch (const Tm_type_mismatch_exception& e) {
      EXPECT_EQ(e.what(), c.text);
      EXPECT_EQ(e.get_element_type(), c.elementType);
      EXPECT_EQ(e.get_requested_type(), c.requestedType);
    } catch (const Tm_exception& e) {
      EXPECT_EQ(e.what(), c.text);
      // A missing member has no element type to report and arrives as a plain Tm_exception. A case
      // that expected a mismatch fails here even when its text is right.
      EXPECT_EQ(c.elementType, -1) << "expected a type mismatch";
    }
  }
}

TEST(Message, CopyIsDeepAndKeepsDerivedArrays) {
  std::vector<uint32_t> ids{4, 5};
  auto original = std::make_unique<Message>(Sample());
  original->add_member_and_own(1, "PortIdList", new lynrpc_test::IdListArray(ids));
  Message copy(*original);

  original->add_member(1, "Extra", uint8_t{1});
  // Destroying the source before the copy is read means that any storage they shared would already
  // be gone.
  original.reset();  // the copy must not share anything with it

  EXPECT_FALSE(copy.has_member(1, "Extra"));
  EXPECT_EQ(copy.get_member_array(1, "PortList").get_member_string(1), "eth1");
  const Tm_array& idArray = copy.get_member_array(1, "PortIdList");
  // The cast succeeds only if the copy went through the array's clone(); copying just the Tm_array
  // part would lose the derived type and its ids.
  EXPECT_NE(dynamic_cast<const lynrpc_test::IdListArray*>(&idArray), nullptr);
  EXPECT_EQ(idArray.get_member_uint32(1), 5u);

  Message moved(std::move(copy));
  EXPECT_EQ(moved.get_member_uint32(1, "SessionId"), 7u);
}

TEST(Message, EqualityIsDeepAndOrdered) {
  EXPECT_EQ(Sample(), Sample());
  Message reordered;
  reordered.set_request_name("Dut_1.ConfigPorts");
  reordered.add_member(2, "Other", true);
  reordered.add_member(1, "SessionId", uint32_t{7});
  Message a, b;
  a.add_member(1, "A", uint32_t{1});
  a.add_member(1, "B", uint32_t{2});
  b.add_member(1, "B", uint32_t{2});
  b.add_member(1, "A", uint32_t{1});
  EXPECT_NE(a, b);
  Message c = Sample();
  // The value is still 7, but uint16 and uint32 differ, so equality compares types as well as
  // numbers.
  c.add_member(1, "SessionId", uint16_t{7});  // same number, other type
  EXPECT_NE(c, Sample());
}

TEST(Message, OwningANullValueThrows) {
  Message m;
  // The cast picks the array overload; a bare nullptr would not say which kind of container is
  // meant.
  EXPECT_THROW(m.add_member_and_own(1, "A", static_cast<Tm_array*>(nullptr)), Tm_exception);
  EXPECT_TRUE(m.members().empty());
}

TEST(EnumLookup, MapsKnownTextsAndGivesMinusOneOtherwise) {
  // The closing entry repeats code 0, which NONE uses too, so the null text and not the code marks
  // the end.
  static const lynrpc::Tm_enum_entry kStatus[] = {
      {0, "NONE"}, {1, "SESSION_NOT_OPEN"}, {2, "INVALID_PARAM"}, {3, "UNKNOWN_ERROR"}, {0, nullptr}};
  EXPECT_EQ(tms_string_to_enum("NONE", kStatus), 0);
  EXPECT_EQ(tms_string_to_enum("UNKNOWN_ERROR", kStatus), 3);
  // Matching is case-sensitive. An unknown text, an empty text and a null table all give -1, which
  // none of the entries uses as a code.
  EXPECT_EQ(tms_string_to_enum("none", kStatus), -1);
  EXPECT_EQ(tms_string_to_enum("", kStatus), -1);
  EXPECT_EQ(tms_string_to_enum("NONE", nullptr), -1);
}

}  // namespace
