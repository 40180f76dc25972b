/*
 * Checks that the value containers of lynrpc return what was put in and refuse a wrong index, type
 * or name with an exception that carries the details. Arrays hold elements of one type, structs
 * hold named members of mixed types, and prenamed structs take their names from a table and are
 * filled by position. The error cases are tables of small functions, each called inside a try
 * block that compares the exception's fields and text.
 */
#include <gtest/gtest.h>
#include <lynrpc/lynrpc.h>

#include <functional>
#include <string>
#include <vector>

#include "TestArrays.h"

namespace {

using lynrpc::TMV_STRING;
using lynrpc::TMV_UINT32;

// The call is stored as a function so that it throws inside the loop's try block and not while the
// table is built.
struct RangeCase {
  const char* label;
  std::function<void()> call;
  int64_t index, lowest, highest;
};

// The highest valid index is the count less one. An empty array therefore reports the range from 0
// to -1, which holds no index at all.
TEST(TmArray, IndexErrorsGiveTheValidRange) {
  const Tm_array empty(TMV_UINT32);
  Tm_array two(TMV_UINT32);
  two.add_member(uint32_t{10});
  two.add_member(uint32_t{11});
  const RangeCase cases[] = {
      {"empty getter", [&] { empty.get_member_uint32(0); }, 0, 0, -1},
      {"empty value type", [&] { empty.get_member_value_type(0); }, 0, 0, -1},
      {"past the end", [&] { two.get_member_uint32(2); }, 2, 0, 1},
      {"negative", [&] { two.get_member_value_type(-1); }, -1, 0, 1},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      c.call();
      ADD_FAILURE() << "no exception";
    } catch (const Tm_out_of_range_exception& e) {
      EXPECT_EQ(e.get_index(), c.index);
      EXPECT_EQ(e.get_lowest(), c.lowest);
      EXPECT_EQ(e.get_highest(), c.highest);
      EXPECT_EQ(e.what(), "index " + std::to_string(c.index) + " is out of range [" +
                              std::to_string(c.lowest) + ", " + std::to_string(c.highest) + "]");
    }
  }
  // The last valid index still works after the failed calls.
  EXPECT_EQ(two.get_member_uint32(1), 11u);
  EXPECT_EQ(two.get_member_value_type(1), TMV_UINT32);
}

// The type codes can be read off the messages: 5 is uint32, 3 uint16, 9 bool, 10 string and 11
// struct. Getters and adders share one exception type but word it differently.
TEST(TmArray, TypeErrorsGiveElementAndRequestedType) {
  Tm_array ids(TMV_UINT32);
  ids.add_member(uint32_t{1});
  struct Case {
    const char* label;
    std::function<void()> call;
    int element, requested;
    const char* text;
  };
  // In the second row the index 9 is out of range as well, yet the type error is the one thrown,
  // so the type is checked first.
  const Case cases[] = {
      {"uint16 of uint32", [&] { ids.get_member_uint16(0); }, 5, 3,
       "type mismatch: the value is uint32, not uint16"},
      {"type checked before index", [&] { ids.get_member_bool(9); }, 5, 9,
       "type mismatch: the value is uint32, not bool"},
      {"string of uint32", [&] { ids.get_member_string(0); }, 5, 10,
       "type mismatch: the value is uint32, not string"},
      {"adding a string", [&] { ids.add_member("x"); }, 5, 10, "cannot add a string to an array of uint32"},
      {"adding a struct", [&] { ids.add_member_and_own(new Tm_struct()); }, 5, 11,
       "cannot add a struct to an array of uint32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      c.call();
      ADD_FAILURE() << "no exception";
    } catch (const Tm_type_mismatch_exception& e) {
      EXPECT_EQ(e.get_element_type(), c.element);
      EXPECT_EQ(e.get_requested_type(), c.requested);
      EXPECT_EQ(e.what(), std::string(c.text));
    }
  }
  // The refused adds left the array as it was.
  EXPECT_EQ(ids.get_member_count(), 1);
}

TEST(TmArray, RejectsAnUnknownElementType) {
  try {
    // The cast forces a code that the check must catch in the constructor, before any element is
    // added.
    Tm_array bad(static_cast<lynrpc::Tm_value_type>(99));
    ADD_FAILURE() << "no exception";
  } catch (const Tm_exception& e) {
    EXPECT_STREQ(e.what(), "invalid array element type code 99");
  }
}

TEST(TmArray, CloneAndEqualsCompareElements) {
  Tm_array texts(TMV_STRING);
  texts.reserve(2);
  texts.add_member("a");
  texts.add_member(std::string("b"));
  // The clone belongs to the caller, hence the unique_ptr. Adding to it below makes the two
  // unequal, so the elements are not shared.
  std::unique_ptr<Tm_array> copy(texts.clone());
  EXPECT_TRUE(copy->equals(texts));
  copy->add_member("c");
  EXPECT_FALSE(copy->equals(texts));
  copy->clear();
  EXPECT_EQ(copy->get_member_count(), 0);
  // Clearing drops the elements but keeps the element type.
  EXPECT_EQ(copy->get_value_type(), TMV_STRING);
  // Both arrays are empty, so the type alone makes them unequal.
  EXPECT_FALSE(Tm_array(lynrpc::TMV_UINT16).equals(Tm_array(TMV_UINT32)));

  // A plain array reads a derived one through accept.
  std::vector<uint32_t> ids{1, 2};
  Tm_array plain(TMV_UINT32);
  plain.add_member(uint32_t{1});
  plain.add_member(uint32_t{2});
  EXPECT_TRUE(plain.equals(lynrpc_test::IdListArray(ids)));
  // A shared beginning is not enough: 1, 2, 3 differs from 1, 2.
  plain.add_member(uint32_t{3});
  EXPECT_FALSE(plain.equals(lynrpc_test::IdListArray(ids)));
}

TEST(TmStruct, GettersByNameAndTheirErrors) {
  Tm_struct s;
  // The explicit types pick the overload and with it the stored type, which the getter must match
  // exactly.
  s.add_member("CpuId", uint64_t{3});
  s.add_member("TotalTxCount", int64_t{-5});
  s.add_member("AvgCpuPercentageUsage", 12.5);
  s.add_member("Timestamp", "10:00");
  s.add_member("CpuCount", uint16_t{2});
  EXPECT_EQ(s.get_member_uint64("CpuId"), 3u);
  EXPECT_EQ(s.get_member_int64("TotalTxCount"), -5);
  EXPECT_EQ(s.get_member_double("AvgCpuPercentageUsage"), 12.5);
  EXPECT_EQ(s.get_member_string("Timestamp"), "10:00");
  EXPECT_EQ(s.get_member_uint16("CpuCount"), 2u);

  try {
    s.get_member_uint64("NicId");
    ADD_FAILURE() << "no exception";
  } catch (const Tm_exception& e) {
    EXPECT_STREQ(e.what(), "Tm_struct has no member 'NicId'");
  }
  try {
    // A uint16 would fit into a uint64, but getters do not widen. The codes below are 3 for the
    // stored type and 7 for the requested one.
    s.get_member_uint64("CpuCount");
    ADD_FAILURE() << "no exception";
  } catch (const Tm_type_mismatch_exception& e) {
    EXPECT_STREQ(e.what(), "Tm_struct member 'CpuCount' is uint16, not uint64");
    EXPECT_EQ(e.get_element_type(), 3);
    EXPECT_EQ(e.get_requested_type(), 7);
  }
}

// The position in this table is the index used by add_member. The null pointer ends it, so eight
// names give the indexes 0 to 7.
const char* const kSessionConfigNames[] = {"SessionType",       "SessionStatus", "Port",
                                           "UserName",          "Password",      "SshVersion",
                                           "SshAuthentication", "IsSimulated",   nullptr};

TEST(TmPrenamedStruct, AddsByIndexAndReadsByName) {
  Tm_prenamed_struct config;
  // Sets the name table, so it has to come before the first add by index.
  config.clear(kSessionConfigNames);
  // Members may be left out: indexes 1, 5 and 6 are skipped, and the others are still found by
  // name.
  config.add_member(0, uint8_t{1});
  config.add_member(2, uint16_t{22});
  config.add_member(3, "admin");
  config.add_member(4, std::string("secret"));
  config.add_member(7, true);
  EXPECT_EQ(config.get_member_uint8("SessionType"), 1u);
  EXPECT_EQ(config.get_member_uint16("Port"), 22u);
  EXPECT_EQ(config.get_member_string("UserName"), "admin");
  EXPECT_EQ(config.get_member_string("Password"), "secret");
  EXPECT_TRUE(config.get_member_bool("IsSimulated"));
  EXPECT_EQ(config.members().front().name, "SessionType");

  try {
    // Index 8 is the position of the closing null pointer, one past the last name.
    config.add_member(8, true);
    ADD_FAILURE() << "no exception";
  } catch (const Tm_out_of_range_exception& e) {
    EXPECT_EQ(e.get_index(), 8);
    EXPECT_EQ(e.get_highest(), 7);
  }

  std::unique_ptr<Tm_struct> copy(config.clone());
  // Clone returns the base type, but the object behind it is still a prenamed struct.
  EXPECT_NE(dynamic_cast<Tm_prenamed_struct*>(copy.get()), nullptr);
  EXPECT_TRUE(copy->equals(config));

  // Calling clear again removes the members, so one object can be filled anew.
  config.clear(kSessionConfigNames);
  EXPECT_EQ(config.get_member_count(), 0);
}

}  // namespace
