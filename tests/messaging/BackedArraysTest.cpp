// The id arrays of the requests: what they serve, what they refuse, and copy against reference form.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "lynrpc/lynrpc.h"
#include "messaging/BackedArrays.h"
#include "messaging/DeviceVantorMessages.h"

namespace kel {
namespace configurator {
namespace {

using lynrpc::Message;
using lynrpc::Tm_array;

// Keeps the visited uint32 values in order and only counts calls for other types, so a test can
// see that an array visits its ids as uint32 and as nothing else.
class CCollector : public lynrpc::Tm_visitor {
 public:
  std::vector<uint32_t> ids;
  int others = 0;
  void visit_int8(int8_t) override { ++others; }
  void visit_uint8(uint8_t) override { ++others; }
  void visit_int16(int16_t) override { ++others; }
  void visit_uint16(uint16_t) override { ++others; }
  void visit_int32(int32_t) override { ++others; }
  void visit_uint32(uint32_t v) override { ids.push_back(v); }
  void visit_int64(int64_t) override { ++others; }
  void visit_uint64(uint64_t) override { ++others; }
  void visit_double(double) override { ++others; }
  void visit_bool(bool) override { ++others; }
  void visit_string(const std::string&) override { ++others; }
  void visit_struct(const lynrpc::Tm_struct&) override { ++others; }
  void visit_array(const Tm_array&) override { ++others; }
  void visit_date(const lynrpc::Tm_date&) override { ++others; }
  void visit_binary(const lynrpc::Tm_binary&) override { ++others; }
  void visit_file(const lynrpc::Tm_file&) override { ++others; }
  void visit_message(const Message&) override { ++others; }
};

// Reads an array through accept() and not through the getters, so both ways of reading are tested
// apart. A visit of another type is recorded as a failure, and the ids found so far are still
// returned.
std::vector<uint32_t> Walk(const Tm_array& a) {
  CCollector c;
  a.accept(c);
  EXPECT_EQ(c.others, 0);
  return c.ids;
}

// Both forms over the same ids, for the behaviours they share.
struct Form {
  const char* name;
  // The caller must keep the vector alive as long as the array: the reference form reads it on
  // later calls.
  std::function<std::unique_ptr<Tm_array>(const std::vector<uint32_t>&)> make;
};
const Form kForms[] = {
    {"copy", [](const std::vector<uint32_t>& ids) { return std::make_unique<Tm_copy_backed_array>(ids); }},
    {"reference", [](const std::vector<uint32_t>& ids) { return std::make_unique<Tm_backed_array>(ids); }},
};

TEST(BackedArraysTest, ServeTheIdsOnlyAsUint32) {
  // 4000000000 is above 2147483647, the largest int32, so a detour through a signed type would
  // show.
  const std::vector<uint32_t> ids = {11, 22, 4000000000u};
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    auto a = form.make(ids);
    EXPECT_EQ(a->get_value_type(), lynrpc::TMV_UINT32);
    EXPECT_EQ(a->get_member_count(), 3);
    EXPECT_EQ(a->get_member_value_type(2), lynrpc::TMV_UINT32);
    EXPECT_EQ(a->get_member_uint32(2), 4000000000u);
    EXPECT_EQ(Walk(*a), ids);
    // equals() is false even for the array itself, so the tests compare the ids with Walk()
    // instead.
    EXPECT_FALSE(a->equals(*a));

    // Every other typed getter is a type mismatch (5, its code), even for a valid index.
    const std::pair<int, std::function<void()>> getters[] = {
        {0, [&] { a->get_member_int8(0); }},   {1, [&] { a->get_member_uint8(0); }},
        {2, [&] { a->get_member_int16(0); }},  {3, [&] { a->get_member_uint16(0); }},
        {4, [&] { a->get_member_int32(0); }},  {6, [&] { a->get_member_int64(0); }},
        {7, [&] { a->get_member_uint64(0); }}, {8, [&] { a->get_member_double(0); }},
        {9, [&] { a->get_member_bool(0); }},
    };
    // The table leaves out 5, uint32 itself, the one numeric getter that works. Index 0 is valid,
    // so the type alone causes the exception, and nothing is converted even where 11 would fit.
    for (const auto& g : getters) {
      try {
        g.second();
        ADD_FAILURE() << "getter of type " << g.first << " returned";
      } catch (const lynrpc::Tm_type_mismatch_exception& e) {
        EXPECT_EQ(e.get_element_type(), 5);
        EXPECT_EQ(e.get_requested_type(), g.first);
      }
    }

    // With three ids the valid range is 0 to 2, so -1 and 3 are the nearest indexes outside it on
    // each side.
    for (int bad : {-1, 3}) {
      try {
        a->get_member_uint32(bad);
        ADD_FAILURE() << "index " << bad;
      } catch (const lynrpc::Tm_out_of_range_exception& e) {
        EXPECT_EQ(e.get_index(), bad);
        EXPECT_EQ(e.get_lowest(), 0);
        EXPECT_EQ(e.get_highest(), 2);
      }
    }
  }
}

TEST(BackedArraysTest, AnEmptyListHasNoValidIndex) {
  const std::vector<uint32_t> none;
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    auto a = form.make(none);
    EXPECT_EQ(a->get_member_count(), 0);
    EXPECT_TRUE(Walk(*a).empty());
    try {
      // The element type is the same for each id, but the index is still checked. With a count of
      // 0 the highest index is 0 - 1 = -1, below the lowest, which is how an empty range is
      // reported.
      a->get_member_value_type(0);
      ADD_FAILURE() << "no exception";
    } catch (const lynrpc::Tm_out_of_range_exception& e) {
      EXPECT_EQ(e.get_index(), 0);
      EXPECT_EQ(e.get_lowest(), 0);
      EXPECT_EQ(e.get_highest(), -1);
    }
  }
}

TEST(BackedArraysTest, UnsupportedOperationsThrowTheirTexts) {
  const std::vector<uint32_t> ids = {1, 2};
  // Each operation is called through Tm_array&, so it reaches the backed arrays only by virtual
  // dispatch. An add_member() overload left without an override would run the base version instead
  // of throwing. The argument types are spelled out to pick one overload each, and uint32, the
  // array's own element type, is refused too.
  const std::pair<const char*, std::function<void(Tm_array&)>> ops[] = {
      {"clear() is not supported by backed arrays", [](Tm_array& a) { a.clear(); }},
      {"add_member() is not supported by backed arrays", [](Tm_array& a) { a.add_member(uint32_t{3}); }},
      {"add_member() is not supported by backed arrays", [](Tm_array& a) { a.add_member(int8_t{3}); }},
      {"add_member() is not supported by backed arrays", [](Tm_array& a) { a.add_member(true); }},
      {"add_member() is not supported by backed arrays", [](Tm_array& a) { a.add_member(std::string("x")); }},
      {"add_member() is not supported by backed arrays", [](Tm_array& a) { a.add_member("x"); }},
      {"add_member() is not supported by backed arrays",
       [](Tm_array& a) { a.add_member(lynrpc::Tm_struct()); }},
      {"add_member() is not supported by backed arrays",
       [](Tm_array& a) { a.add_member(Tm_array(lynrpc::TMV_UINT32)); }},
      {"add_member() is not supported by backed arrays",
       [](Tm_array& a) { a.add_member(lynrpc::Tm_date{}); }},
      {"add_member() is not supported by backed arrays",
       [](Tm_array& a) { a.add_member(lynrpc::Tm_binary{}); }},
      {"add_member() is not supported by backed arrays",
       [](Tm_array& a) { a.add_member(lynrpc::Tm_file{}); }},
      {"add_member_and_own() is not supported by backed arrays",
       [](Tm_array& a) { a.add_member_and_own(new lynrpc::Tm_struct); }},
      {"add_member_and_own() is not supported by backed arrays",
       [](Tm_array& a) { a.add_member_and_own(new Tm_array(lynrpc::TMV_UINT8)); }},
      {"add_member_and_own() is not supported by backed arrays",
       [](Tm_array& a) { a.add_member_and_own(new Message); }},
      {"get_member_string() is not supported by backed arrays", [](Tm_array& a) { a.get_member_string(0); }},
      {"get_member_array() is not supported by backed arrays", [](Tm_array& a) { a.get_member_array(0); }},
      {"get_member_struct() is not supported by backed arrays", [](Tm_array& a) { a.get_member_struct(0); }},
      {"get_member_date() is not supported by backed arrays", [](Tm_array& a) { a.get_member_date(0); }},
      {"get_member_binary() is not supported by backed arrays", [](Tm_array& a) { a.get_member_binary(0); }},
      {"get_member_file() is not supported by backed arrays", [](Tm_array& a) { a.get_member_file(0); }},
      {"get_member_message() is not supported by backed arrays",
       [](Tm_array& a) { a.get_member_message(0); }},
  };
  // One array goes through all operations in turn, so the check after the loop shows that none of
  // the refused calls left a change behind.
  for (const Form& form : kForms) {
    auto a = form.make(ids);
    for (const auto& op : ops) {
      SCOPED_TRACE(std::string(form.name) + ": " + op.first);
      try {
        op.second(*a);
        ADD_FAILURE() << "no exception";
      } catch (const lynrpc::Tm_exception& e) {
        EXPECT_STREQ(e.what(), op.first);
      }
    }
    EXPECT_EQ(Walk(*a), ids);  // nothing changed
  }

  // reserve: refused by the reference form only.
  Tm_backed_array reference(ids);
  try {
    reference.reserve(4);
    ADD_FAILURE() << "no exception";
  } catch (const lynrpc::Tm_exception& e) {
    EXPECT_STREQ(e.what(), "reserve() is not supported by backed arrays");
  }
  Tm_copy_backed_array copy(ids);
  // Here the copy form accepts reserve() and the reference form does not. Reserving adds no
  // elements, so the count stays at 2.
  EXPECT_NO_THROW(copy.reserve(4));
  EXPECT_EQ(copy.get_member_count(), 2);
}

TEST(BackedArraysTest, CopyFormOutlivesTheCallersListReferenceFormFollowsIt) {
  // The list is on the heap so that it can be destroyed in the middle of the test while the
  // messages live on.
  auto callers = std::make_unique<std::vector<uint32_t>>(std::vector<uint32_t>{5, 6});
  Message copyMsg, refMsg;
  // The last argument chooses the form: true stores a copy of the ids, false stores a reference to
  // the caller's list.
  BuildGetPortStatusMessage(copyMsg, 1, "/t.vxtc", 10, *callers, true);
  BuildGetPortStatusMessage(refMsg, 1, "/t.vxtc", 10, *callers, false);
  const Message refCopy = refMsg;  // copies the array through clone
  // clone() returns a new array that belongs to the caller, so the pointer goes straight into a
  // unique_ptr.
  std::unique_ptr<Tm_array> copyClone(copyMsg.get_member_array(1, "PortIdList").clone());

  EXPECT_NE(dynamic_cast<const Tm_copy_backed_array*>(&copyMsg.get_member_array(1, "PortIdList")), nullptr);
  // Copying a message keeps the form of its array. A copy made from a reference message is thus
  // not independent: it depends on the same caller's list.
  EXPECT_NE(dynamic_cast<const Tm_backed_array*>(&refCopy.get_member_array(1, "PortIdList")), nullptr);

  (*callers)[0] = 50;  // the reference form and its clones see the caller's ids
  EXPECT_EQ(refMsg.get_member_array(1, "PortIdList").get_member_uint32(0), 50u);
  EXPECT_EQ(refCopy.get_member_array(1, "PortIdList").get_member_uint32(0), 50u);
  EXPECT_EQ(copyMsg.get_member_array(1, "PortIdList").get_member_uint32(0), 5u);

  refMsg.clear(1);  // the reference form must not be used once the list is gone
  // refCopy is const and still holds its reference array, so nothing below may read it. The copy
  // form is read, and even copied again, only after this point, which shows that neither step goes
  // back to the list.
  callers.reset();
  const Message copyOfCopy = copyMsg;
  EXPECT_EQ(Walk(copyMsg.get_member_array(1, "PortIdList")), (std::vector<uint32_t>{5, 6}));
  EXPECT_EQ(Walk(copyOfCopy.get_member_array(1, "PortIdList")), (std::vector<uint32_t>{5, 6}));
  EXPECT_EQ(Walk(*copyClone), (std::vector<uint32_t>{5, 6}));
}

TEST(BackedArraysTest, EncodeAsAnOrdinaryUint32Array) {
  const std::vector<uint32_t> ids = {7, 8, 9};
  for (bool copy : {true, false}) {
    SCOPED_TRACE(copy ? "copy" : "reference");
    Message msg;
    // Three ids go with three names. Both forms must give a frame that decodes to the same ids, so
    // a receiver cannot tell which one was sent.
    BuildConfigPortsMessage(msg, 3, "/t.vxtc", ids, {"a", "b", "c"}, copy);
    const std::vector<uint8_t> frame = lynrpc::wire::encode_frame(lynrpc::wire::FrameKind::Request, 1, msg);
    // Skips the four-byte length prefix, because decode_body() expects the body alone.
    const lynrpc::wire::Frame decoded = lynrpc::wire::decode_body(frame.data() + 4, frame.size() - 4);
    const Tm_array& list = decoded.message.get_member_array(1, "PortIdList");
    EXPECT_EQ(list.get_value_type(), lynrpc::TMV_UINT32);
    EXPECT_EQ(Walk(list), ids);
    // The decoded list need not be a backed array, and equals() of a backed array is false even
    // against itself, so the messages are compared by their log text, which includes names, types
    // and values.
    EXPECT_EQ(lynrpc::to_log_string(decoded.message), lynrpc::to_log_string(msg));
  }
}

}  // namespace
}  // namespace configurator
}  // namespace kel
