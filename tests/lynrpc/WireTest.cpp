#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lynrpc/lynrpc.h>

#include <msgpack.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "TestArrays.h"

namespace {

using namespace lynrpc;
using wire::DecodeError;
using wire::Frame;
using wire::FrameKind;
using Bytes = std::vector<uint8_t>;

// Encodes a message, checks the length prefix and decodes what follows it. A wrong prefix is only
// recorded as a failure, so decoding still runs and can report its own error.
Frame RoundTrip(FrameKind kind, uint32_t id, const Message& m) {
  Bytes bytes = wire::encode_frame(kind, id, m);
  // The prefix is four bytes, most significant first, and counts the body without itself: 0, 0, 1,
  // 5 means 256 + 5 = 261 body bytes. Each of the three shifted bytes is widened first, because a
  // byte of 128 or more shifted by 24 would not fit an int.
  const std::size_t length =
      (std::size_t{bytes[0]} << 24) | (std::size_t{bytes[1]} << 16) | (std::size_t{bytes[2]} << 8) | bytes[3];
  EXPECT_EQ(length, bytes.size() - 4);
  return wire::decode_body(bytes.data() + 4, bytes.size() - 4);
}

// Builds from the inside out, wrapping v once per round. The member A of the top message holds the
// outermost container, and the top message itself is not counted in `levels`.
Message Nested(Tm_value_type kind, int levels) {
  // `levels` containers of one kind inside each other, the innermost holding a number.
  Tm_value v(uint32_t{42});
  for (int i = 0; i < levels; ++i) {
    if (kind == TMV_STRUCT) {
      Tm_struct s;
      s.add_member("inner", std::move(v));
      v = Tm_value(s);
    } else if (kind == TMV_ARRAY) {
      // An array is created for the type of its single element. In the first round v is the number
      // 42, so this is an array of uint32; from the second round on v is an array, so it becomes
      // an array of arrays.
      Tm_array a(v.type());
      if (v.type() == TMV_ARRAY) {
        a.add_member(v.as_array());
      } else {
        a.add_member(v.as_uint32());
      }
      v = Tm_value(a);
    } else {
      Message m;
      m.set_request_name("level");
      m.add_member(1, "inner", std::move(v));
      v = Tm_value(m);
    }
  }
  Message top;
  top.add_member(1, "A", std::move(v));
  return top;
}

// Gives one labelled value for each type, plus limits, empty forms and nested containers. The
// labels must stay distinct, because one test uses them as member names and a repeated name in a
// group would replace the earlier value.
std::vector<std::pair<std::string, Tm_value>> EveryValue() {
  std::vector<std::pair<std::string, Tm_value>> values;
  auto add = [&values](std::string label, Tm_value v) {
    values.emplace_back(std::move(label), std::move(v));
  };
  add("int8 min", Tm_value(std::numeric_limits<int8_t>::min()));
  add("uint8 max", Tm_value(std::numeric_limits<uint8_t>::max()));
  add("int16 min", Tm_value(std::numeric_limits<int16_t>::min()));
  add("uint16 max", Tm_value(std::numeric_limits<uint16_t>::max()));
  add("int32 min", Tm_value(std::numeric_limits<int32_t>::min()));
  add("uint32 max", Tm_value(std::numeric_limits<uint32_t>::max()));
  add("int64 min", Tm_value(std::numeric_limits<int64_t>::min()));
  add("uint64 max", Tm_value(std::numeric_limits<uint64_t>::max()));
  // msgpack can pack 5 in a single byte whatever its C++ type, so the int64 type must be restored
  // from the type code and not from the packed size.
  add("small positive int64", Tm_value(int64_t{5}));
  add("double", Tm_value(-1.25e300));
  add("negative zero", Tm_value(-0.0));
  // NaN is not equal to itself under ==, so the round trip passes only if message equality treats
  // this value as equal to its decoded copy.
  add("NaN", Tm_value(std::nan("")));
  add("infinity", Tm_value(std::numeric_limits<double>::infinity()));
  add("bool", Tm_value(true));
  add("empty string", Tm_value(""));
  // The explicit length of 5 keeps the bytes after the NUL; built from the literal alone the
  // string would end after the letter a.
  add("string with NUL and UTF-8", Tm_value(std::string("a\0b\xc3\xa9", 5)));
  add("date", Tm_value(Tm_date{-1234567}));
  add("empty binary", Tm_value(Tm_binary{}));
  add("binary", Tm_value(Tm_binary{0, 1, 0xff}));
  add("file", Tm_value(Tm_file{"run.vxtc", Tm_binary{'x', 'y'}}));

  Tm_prenamed_struct config;
  const char* const names[] = {"SessionType", "UserName", nullptr};
  config.clear(names);
  config.add_member(0, uint8_t{1});
  config.add_member(1, "admin");
  add("prenamed struct", Tm_value(config));
  Tm_struct outer;
  outer.add_member("Inner", config);
  outer.add_member("Rate", 2.5);
  add("struct in struct", Tm_value(outer));
  add("empty struct", Tm_value(Tm_struct()));

  // Walks the type codes from int8 to bool. An empty array has no element to show its type, so the
  // type must travel with the array itself.
  for (int t = TMV_INT8; t <= TMV_BOOL; ++t) {
    Tm_array a(static_cast<Tm_value_type>(t));
    add("empty array of " + tm_type_name(t), Tm_value(a));
  }
  Tm_array ids(TMV_UINT32);
  ids.add_member(uint32_t{1});
  ids.add_member(uint32_t{0xffffffff});
  add("array of uint32", Tm_value(ids));
  Tm_array texts(TMV_STRING);
  texts.add_member("eth0");
  texts.add_member("");
  add("array of string", Tm_value(texts));
  Tm_array structs(TMV_STRUCT);
  structs.add_member(outer);
  structs.add_member(Tm_struct());
  add("array of struct", Tm_value(structs));
  Tm_array arrays(TMV_ARRAY);
  arrays.add_member(ids);
  // The two inner arrays have different element types, uint32 and bool, so each inner array must
  // carry its own.
  arrays.add_member(Tm_array(TMV_BOOL));
  add("array of array", Tm_value(arrays));
  Tm_array dates(TMV_DATE);
  dates.add_member(Tm_date{1});
  add("array of date", Tm_value(dates));
  Tm_array blobs(TMV_BINARY);
  blobs.add_member(Tm_binary{9});
  add("array of binary", Tm_value(blobs));
  Tm_array files(TMV_FILE);
  files.add_member(Tm_file{"a", {}});
  add("array of file", Tm_value(files));
  Tm_array doubles(TMV_DOUBLE);
  doubles.add_member(0.5);
  add("array of double", Tm_value(doubles));

  Message inner;
  inner.set_msg_type(2);
  inner.set_request_name("Dut_1.Inner");
  inner.add_member(7, "Ids", ids);
  add("message", Tm_value(inner));
  Tm_array messages(TMV_MESSAGE);
  messages.add_member_and_own(new Message(inner));
  add("array of message", Tm_value(messages));
  return values;
}

TEST(Wire, EveryTypeAndNestingSurvivesARoundTrip) {
  for (const auto& [label, value] : EveryValue()) {
    SCOPED_TRACE(label);
    Message m;
    // A negative message type checks that the sign survives.
    m.set_msg_type(-3);
    m.set_request_name("Dut_1.Everything");
    m.add_member(1, "Value", value);
    Frame f = RoundTrip(FrameKind::Reply, 77, m);
    EXPECT_EQ(f.kind, FrameKind::Reply);
    EXPECT_EQ(f.correlationId, 77u);
    EXPECT_EQ(f.message, m) << to_log_string(f.message);
    EXPECT_EQ(f.message.find(1, "Value")->type(), value.type());
  }
}

TEST(Wire, AllMembersTogetherKeepTheirGroupsAndOrder) {
  Message m;
  m.set_request_name("Dut_1.PortStatsNotify");
  int i = 0;
  // Spreads the values over groups 0, 1 and 2 in turn: the fourth value is back in group 0.
  // Neighbours are thus in different groups, and a decoder that sorted by group would change the
  // order.
  for (const auto& entry : EveryValue())
    m.add_member(static_cast<uint32_t>(i++ % 3), entry.first, entry.second);
  Frame f = RoundTrip(FrameKind::Notification, 0, m);
  ASSERT_EQ(f.message.members().size(), m.members().size());
  for (std::size_t k = 0; k < m.members().size(); ++k) {
    EXPECT_EQ(f.message.members()[k].group, m.members()[k].group);
    EXPECT_EQ(f.message.members()[k].name, m.members()[k].name);
  }
  EXPECT_EQ(f.message, m);
}

TEST(Wire, DeepestAllowedNestingRoundTripsAndDeeperIsRefused) {
  for (Tm_value_type kind : {TMV_STRUCT, TMV_ARRAY, TMV_MESSAGE}) {
    SCOPED_TRACE(tm_type_name(kind));
    // Exactly the limit of 32 must pass and one more must fail. Each container kind is tried on
    // its own, since each has to be counted.
    Message deepest = Nested(kind, wire::kMaxNestingDepth);
    EXPECT_EQ(RoundTrip(FrameKind::Request, 1, deepest).message, deepest);
    try {
      wire::encode_frame(FrameKind::Request, 1, Nested(kind, wire::kMaxNestingDepth + 1));
      ADD_FAILURE() << "no exception";
    } catch (const Tm_exception& e) {
      EXPECT_STREQ(e.what(), "cannot encode nesting deeper than 32 levels");
    }
  }
}

// The ids live in the caller's vector and not in the storage of Tm_array, so an encoder that read
// the base storage would send an empty array. The decoded side is an ordinary array with the same
// type, count and values.
TEST(Wire, DerivedArrayIsEncodedThroughAccept) {
  std::vector<uint32_t> ids{11, 12, 13};
  Message m;
  m.add_member_and_own(1, "PortIdList", new lynrpc_test::IdListArray(ids));
  Frame f = RoundTrip(FrameKind::Request, 5, m);
  const Tm_array& decoded = f.message.get_member_array(1, "PortIdList");
  EXPECT_EQ(decoded.get_value_type(), TMV_UINT32);
  ASSERT_EQ(decoded.get_member_count(), 3);
  EXPECT_EQ(decoded.get_member_uint32(0), 11u);
  EXPECT_EQ(decoded.get_member_uint32(2), 13u);

  // With no ids there is nothing to visit, and the array must still arrive, with count 0, instead
  // of being dropped.
  std::vector<uint32_t> none;
  Message empty;
  empty.add_member_and_own(1, "PortIdList", new lynrpc_test::IdListArray(none));
  EXPECT_EQ(
      RoundTrip(FrameKind::Request, 5, empty).message.get_member_array(1, "PortIdList").get_member_count(),
      0);
}

TEST(Wire, ArrayWhoseCountDisagreesWithItsVisitIsNotEncoded) {
  std::vector<uint32_t> ids{1, 2};
  Message m;
  // The array claims 3 elements but visits 2. A msgpack array states its count ahead of its
  // elements, so such a frame would make a reader take whatever follows as the third element.
  m.add_member_and_own(1, "PortIdList", new lynrpc_test::IdListArray(ids, 3));
  try {
    wire::encode_frame(FrameKind::Request, 1, m);
    ADD_FAILURE() << "no exception";
  } catch (const Tm_exception& e) {
    EXPECT_STREQ(e.what(), "cannot encode an array that reports 3 elements but visits 2");
  }
}

// Bodies written by hand with msgpack, to reach each rejection.
using Packer = msgpack::packer<msgpack::sbuffer>;

// Runs `write` on a fresh buffer and returns a copy of the bytes, since the buffer is gone when
// the function ends.
Bytes Pack(const std::function<void(Packer&)>& write) {
  msgpack::sbuffer buffer;
  Packer pk(buffer);
  write(pk);
  return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// Writes the length header and the bytes separately, as msgpack's packer requires for strings; the
// two sizes must agree or all that follows is misread.
void Str(Packer& pk, const std::string& s) {
  pk.pack_str(static_cast<uint32_t>(s.size()));
  pk.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
}

// A frame with one member [1, "A", code, value written by `value`].
Bytes OneMember(int code, const std::function<void(Packer&)>& value) {
  return Pack([&](Packer& pk) {
    // Six fields: version 1 and kind 0 come first, then two numbers, the request name and the
    // member list. The type code and the value are the only parts that vary, so a rejection comes
    // from one of them.
    pk.pack_array(6);
    pk.pack(1), pk.pack(0), pk.pack(9), pk.pack(0);
    Str(pk, "Dut_1.X");
    pk.pack_array(1);
    pk.pack_array(4);
    pk.pack(1);
    Str(pk, "A");
    pk.pack(code);
    value(pk);
  });
}

// The body has an empty member list, so version, kind or field count can be tested alone. `fields`
// changes only the declared count; six fields are written whatever it says.
Bytes Header(int version, int kind, int fields) {
  return Pack([&](Packer& pk) {
    pk.pack_array(static_cast<uint32_t>(fields));
    pk.pack(version), pk.pack(kind), pk.pack(9), pk.pack(0);
    Str(pk, "Dut_1.X");
    pk.pack_array(0);
  });
}

TEST(Wire, DecoderRejectsBadBodies) {
  const Bytes valid = Header(1, 0, 6);
  // Dropping the last byte removes the header of the empty member list, so the sixth announced
  // field is missing.
  Bytes truncated(valid.begin(), valid.end() - 1);
  Bytes trailing = valid;
  trailing.push_back(0);

  struct Case {
    const char* label;
    Bytes body;
    std::string text;
  };
  // In the count cases the bytes left are measured after the type byte, with the count's own bytes
  // still included. dc 03 e8 declares 3 * 256 + 232 = 1000 elements with 2 bytes left, and the
  // nested dd case declares 4294967295 with 4 left. An element needs at least one byte, so such
  // counts can be refused before any element is read.
  const Case cases[] = {
      {"empty", {}, "empty frame body"},
      {"truncated", truncated, "truncated frame body"},
      {"trailing bytes", trailing, "1 trailing bytes after the frame body"},
      {"garbage byte", {0xc1}, "malformed msgpack at byte 0"},
      {"string length past the end", {0xdb, 0xff, 0xff, 0xff, 0xff, 'a'}, "truncated frame body"},
      {"count larger than the bytes",
       {0xdc, 0x03, 0xe8},
       "element count 1000 is larger than the 2 bytes left could hold"},
      {"huge count deep inside",
       {0x91, 0x91, 0xdd, 0xff, 0xff, 0xff, 0xff},
       "element count 4294967295 is larger than the 4 bytes left could hold"},
      {"map", {0x81, 0x01, 0x02}, "unexpected msgpack map"},
      {"ext", {0xd4, 0x01, 0x00}, "unexpected msgpack ext value"},
      {"not an array", {0x05}, "frame body is not an array"},
      {"unknown version", Header(2, 0, 6), "unsupported protocol version 2"},
      {"too few fields", Pack([](Packer& pk) {
         // The version is right, so the refusal comes from the field count: 3 instead of 6.
         pk.pack_array(3);
         pk.pack(1), pk.pack(0), pk.pack(0);
       }),
       "frame body has 3 fields, expected 6"},
      {"unknown kind", Header(1, 3, 6), "unknown frame kind 3"},
      {"unknown type code", OneMember(17, [](Packer& pk) { pk.pack(0); }),
       "member 'A' in group 1: unknown type code 17"},
      {"negative type code", OneMember(-1, [](Packer& pk) { pk.pack(0); }),
       "member 'A' in group 1: unknown type code -1"},
      {"value out of range", OneMember(TMV_UINT8, [](Packer& pk) { pk.pack(300); }),
       "member 'A' in group 1: value 300 out of range for uint8"},
      {"negative unsigned", OneMember(TMV_UINT32, [](Packer& pk) { pk.pack(-1); }),
       "member 'A' in group 1: value -1 out of range for uint32"},
      {"wrong msgpack kind", OneMember(TMV_STRING, [](Packer& pk) { pk.pack(5); }),
       "member 'A' in group 1: expected str for string, got integer"},
      {"nil value", OneMember(TMV_BOOL, [](Packer& pk) { pk.pack_nil(); }),
       "member 'A' in group 1: expected bool for bool, got nil"},
      {"bad array element",
       OneMember(TMV_ARRAY,
                 [](Packer& pk) {
                   pk.pack_array(2);
                   // An array value is a pair of element type and element list. int{} hands
                   // msgpack a plain integer instead of an enum.
                   pk.pack(int{TMV_UINT32});
                   pk.pack_array(1);
                   Str(pk, "x");
                 }),
       "member 'A' in group 1: expected integer for uint32, got str"},
      {"bad element type",
       OneMember(TMV_ARRAY,
                 [](Packer& pk) {
                   pk.pack_array(2);
                   // The element list is empty, so the unknown code must be refused although no
                   // element would ever be read with it.
                   pk.pack(40);
                   pk.pack_array(0);
                 }),
       "member 'A' in group 1: unknown type code 40"},
      {"duplicate struct member",
       OneMember(TMV_STRUCT,
                 [](Packer& pk) {
                   pk.pack_array(2);
                   // A struct is a list of name, type code and value. Both entries are well
                   // formed; only the repeated name N makes the second one wrong.
                   for (int i = 0; i < 2; ++i) {
                     pk.pack_array(3);
                     Str(pk, "N");
                     pk.pack(int{TMV_BOOL});
                     pk.pack(true);
                   }
                 }),
       "member 'A' in group 1: duplicate struct member 'N'"},
      {"struct nested too deep",
       OneMember(TMV_STRUCT,
                 [](Packer& pk) {
                   // Each round opens a struct whose only member is another struct. After 32
                   // rounds the empty struct below is the 33rd level, one more than allowed.
                   for (int i = 0; i < 32; ++i) {
                     pk.pack_array(1);
                     pk.pack_array(3);
                     Str(pk, "N");
                     pk.pack(int{TMV_STRUCT});
                   }
                   pk.pack_array(0);
                 }),
       "member 'A' in group 1: nesting deeper than 32 levels"},
      {"raw nesting too deep", Pack([](Packer& pk) {
         // No frame fields are reached here, so the text names no member. A legal struct level
         // already takes two msgpack arrays, which puts 32 levels at more than 64; 200 is beyond
         // what the allowed depth needs.
         for (int i = 0; i < 200; ++i) pk.pack_array(1);
         pk.pack(0);
       }),
       "nesting deeper than 32 levels"},
      {"member of three fields", Pack([](Packer& pk) {
         pk.pack_array(6);
         pk.pack(1), pk.pack(0), pk.pack(0), pk.pack(0);
         Str(pk, "");
         pk.pack_array(1);
         pk.pack_array(3);
         // Group, name and type code are there but the value is missing. The refusal is about the
         // shape of the member, so its text does not name A.
         pk.pack(1), Str(pk, "A"), pk.pack(0);
       }),
       "member has 3 fields, expected 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      wire::decode_body(c.body.data(), c.body.size());
      ADD_FAILURE() << "no exception";
    } catch (const DecodeError& e) {
      // The whole text is compared, so a body refused for another reason than the intended one
      // fails too.
      EXPECT_EQ(e.what(), c.text);
    }
  }
}

TEST(Wire, DuplicateMemberInAGroupIsRejectedButNotAcrossGroups) {
  // Builds a frame with two members named A, the first in group 1 and the second in the given
  // group. The key of a member is group and name together: with 2 both are kept, with 1 the second
  // is refused and not treated as a replacement, unlike add_member() on a Message.
  auto body = [](int secondGroup) {
    return Pack([&](Packer& pk) {
      pk.pack_array(6);
      pk.pack(1), pk.pack(0), pk.pack(0), pk.pack(0);
      Str(pk, "");
      pk.pack_array(2);
      for (int group : {1, secondGroup}) {
        pk.pack_array(4);
        pk.pack(group), Str(pk, "A"), pk.pack(int{TMV_BOOL}), pk.pack(true);
      }
    });
  };
  Bytes other = body(2);
  EXPECT_EQ(wire::decode_body(other.data(), other.size()).message.members().size(), 2u);
  Bytes same = body(1);
  try {
    wire::decode_body(same.data(), same.size());
    ADD_FAILURE() << "no exception";
  } catch (const DecodeError& e) {
    EXPECT_STREQ(e.what(), "member 'A' in group 1: duplicate member");
  }
}

// The same id is used as correlation id and as SessionId, so frames in a stream can be told apart
// by either.
Bytes FrameOf(uint32_t id, const std::string& name) {
  Message m;
  m.set_request_name(name);
  m.add_member(1, "SessionId", id);
  return wire::encode_frame(FrameKind::Request, id, m);
}

TEST(FrameReader, SplitsAStreamFedByteByByte) {
  Bytes stream = FrameOf(1, "Dut_1.StartSession");
  Bytes second = FrameOf(2, "Dut_1.StopSession");
  stream.insert(stream.end(), second.begin(), second.end());

  wire::FrameReader reader;
  std::vector<std::string> names;
  for (uint8_t byte : stream) {
    // next() is asked after each single byte, also in the middle of a length prefix. It must give
    // nothing until a frame is complete and then give it once.
    reader.feed(&byte, 1);
    while (auto f = reader.next()) names.push_back(f->message.get_request_name());
  }
  EXPECT_THAT(names, ::testing::ElementsAre("Dut_1.StartSession", "Dut_1.StopSession"));
  // Nothing may stay behind after the last frame, or the next one would start at the wrong byte.
  EXPECT_EQ(reader.buffered(), 0u);
}

TEST(FrameReader, DropsABadBodyAndGoesOn) {
  // A correct length of 1 followed by a body that is not msgpack. The framing is intact, so the
  // reader knows where the next frame begins.
  Bytes stream{0, 0, 0, 1, 0xc1};
  Bytes good = FrameOf(3, "Dut_1.Reset");
  stream.insert(stream.end(), good.begin(), good.end());
  wire::FrameReader reader;
  reader.feed(stream.data(), stream.size());
  // The throwing call must also remove the bad frame; if it stayed in the buffer, the next call
  // would fail on it again and the good frame would never be reached.
  EXPECT_THROW(reader.next(), DecodeError);
  auto f = reader.next();
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->correlationId, 3u);
  EXPECT_FALSE(reader.next().has_value());
}

TEST(FrameReader, RejectsAnOversizedLengthFromTheHeaderAlone) {
  wire::FrameReader limit;
  // 0x01000000 is 16777216. The limit is inclusive, so the reader waits for more bytes instead of
  // throwing.
  const uint8_t atLimit[] = {0x01, 0x00, 0x00, 0x00};  // exactly 16 MiB: waits for the body
  limit.feed(atLimit, sizeof atLimit);
  EXPECT_FALSE(limit.next().has_value());

  wire::FrameReader reader;
  const uint8_t over[] = {0x01, 0x00, 0x00, 0x01};
  reader.feed(over, sizeof over);
  for (int attempt = 0; attempt < 2; ++attempt) {  // the stream has lost its framing for good
    try {
      reader.next();
      ADD_FAILURE() << "no exception";
    } catch (const DecodeError& e) {
      EXPECT_STREQ(e.what(), "frame length 16777217 exceeds the limit of 16777216 bytes");
    }
  }
  // Even a good frame cannot bring the reader back, since nothing tells where a frame starts any
  // more. The buffer stays empty, so bytes fed after the error do not pile up.
  Bytes good = FrameOf(4, "Dut_1.Reset");
  reader.feed(good.data(), good.size());
  EXPECT_THROW(reader.next(), DecodeError);
  EXPECT_EQ(reader.buffered(), 0u);
}

TEST(FrameReader, GivesBackTheMemoryOfALargeFrameOnceTheStreamIsRead) {
  Message big;
  big.set_request_name("Dut_1.LoadConfig");
  big.add_member(1, "Config", std::string(1u << 20, 'x'));
  Bytes stream = wire::encode_frame(FrameKind::Request, 6, big);
  const Bytes small = FrameOf(7, "Dut_1.Reset");
  const std::size_t half = small.size() / 2;
  stream.insert(stream.end(), small.begin(), small.begin() + static_cast<std::ptrdiff_t>(half));

  wire::FrameReader reader;
  reader.feed(stream.data(), stream.size());
  ASSERT_TRUE(reader.next().has_value());
  EXPECT_FALSE(reader.next().has_value());  // half a frame still waits in the buffer
  reader.feed(small.data() + half, small.size() - half);
  auto f = reader.next();
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->correlationId, 7u);
  EXPECT_LT(reader.held(), 64u * 1024);
}

TEST(Wire, DecodeFrameTakesExactlyOneWholeFrame) {
  Bytes frame = FrameOf(5, "Dut_1.GetAllPorts");
  wire::Frame f = wire::decode_frame(frame.data(), frame.size());
  EXPECT_EQ(f.correlationId, 5u);
  EXPECT_EQ(f.message.get_request_name(), "Dut_1.GetAllPorts");

  // One byte too few and one too many are both refused: decode_frame() neither waits for more nor
  // leaves a rest, as FrameReader does.
  Bytes shorter(frame.begin(), frame.end() - 1);
  Bytes longer = frame;
  longer.push_back(0);
  for (const Bytes* bad : {&shorter, &longer})
    EXPECT_THROW(wire::decode_frame(bad->data(), bad->size()), DecodeError);
  // Three bytes do not even hold the four-byte length prefix, so the size must be checked before
  // the prefix is read.
  EXPECT_THROW(wire::decode_frame(frame.data(), 3), DecodeError);
}

TEST(Wire, OversizedMessageIsNotEncoded) {
  Message m;
  // The blob alone has exactly the permitted body size; the header fields and the member's name
  // and type push the body over it.
  m.add_member(1, "Blob", Tm_binary(wire::kMaxFrameSize, 0));
  try {
    wire::encode_frame(FrameKind::Request, 1, m);
    ADD_FAILURE() << "no exception";
  } catch (const Tm_exception& e) {
    EXPECT_STREQ(e.what(), "message too large: the frame body exceeds the limit of 16777216 bytes");
  }
}

}  // namespace

namespace {

// A double member may arrive as an integer or a float32 and is widened, while the integer types
// above refuse a value outside their range. 0.5 is exact in a float, so the results can be
// compared with plain equality.
TEST(Wire, DoubleAcceptsOtherMsgpackNumberForms) {
  struct Case {
    const char* label;
    std::function<void(Packer&)> value;
    double expected;
  };
  const Case cases[] = {
      {"integer", [](Packer& pk) { pk.pack(2); }, 2.0},
      {"negative integer", [](Packer& pk) { pk.pack(-7); }, -7.0},
      {"float32", [](Packer& pk) { pk.pack_float(0.5f); }, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes body = OneMember(TMV_DOUBLE, c.value);
    EXPECT_EQ(wire::decode_body(body.data(), body.size()).message.get_member_double(1, "A"), c.expected);
  }
}

}  // namespace
