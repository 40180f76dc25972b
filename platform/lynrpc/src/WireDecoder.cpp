// Decoding runs in two steps. A scan with msgpack's event parser checks the whole body first (complete,
// no trailing bytes, bounded depth, no count larger than the bytes left could hold) without allocating from
// any count; only then is the body unpacked, when every count is known to be backed by real bytes, and
// turned into a Message against the frame layout.
#include <msgpack.hpp>

#include <limits>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>

#include "lynrpc/TmArray.h"
#include "lynrpc/TmStruct.h"
#include "lynrpc/Wire.h"

namespace lynrpc {
namespace wire {

namespace {

// Raw msgpack depth allowed: a nested message takes three msgpack levels (itself, its member list, the
// member), structs and arrays two; the frame itself three.
constexpr std::size_t kMaxRawDepth = 3 * kMaxNestingDepth + 4;

// Event handler for the scan. It keeps only counters and the first error text, and a callback that
// returns false stops the parser. Callbacks not overridden here come from null_visitor, which
// accepts everything.
class ScanVisitor : public msgpack::null_visitor {
 public:
  explicit ScanVisitor(std::size_t size) : m_size(size) {}

  const std::string& error() const { return m_error; }

  bool visit_nil() { return item(); }
  bool visit_boolean(bool) { return item(); }
  bool visit_positive_integer(uint64_t) { return item(); }
  bool visit_negative_integer(int64_t) { return item(); }
  bool visit_float32(float) { return item(); }
  bool visit_float64(double) { return item(); }
  bool visit_str(const char*, uint32_t size) { return item(size); }
  bool visit_bin(const char*, uint32_t size) { return item(size); }
  // The frame layout uses neither ext values nor maps, so both are refused as soon as their header
  // is seen.
  bool visit_ext(const char*, uint32_t) { return fail("unexpected msgpack ext value"); }
  bool start_map(uint32_t) { return fail("unexpected msgpack map"); }
  bool start_array(uint32_t count) {
    // Counts the array's own header first, so that left below covers only what follows it.
    if (!item()) return false;
    // m_depth is the number of arrays open at this point, counted in raw msgpack levels. The
    // message names the limit in value levels, which is what a user of the library knows.
    if (++m_depth > kMaxRawDepth) {
      return fail("nesting deeper than " + std::to_string(kMaxNestingDepth) + " levels");
    }
    // Every element takes at least one byte.
    const std::size_t left = m_size - m_consumed;
    // m_consumed never exceeds the true position, so left may be too large but not too small, and
    // a well-formed body is not refused here. Example: in a 10 byte body whose first header claims
    // 100 elements, m_consumed is 1, left is 9, and 100 > 9 fails before anything is allocated.
    if (count > left) {
      return fail("element count " + std::to_string(count) + " is larger than the " + std::to_string(left) +
                  " bytes left could hold");
    }
    return true;
  }
  bool end_array() {
    --m_depth;
    return true;
  }
  void parse_error(std::size_t, std::size_t errorOffset) {
    // An earlier, more exact message from fail() is kept.
    if (m_error.empty()) m_error = "malformed msgpack at byte " + std::to_string(errorOffset);
  }
  void insufficient_bytes(std::size_t, std::size_t) {
    // The parser ran out of input in the middle of a value.
    if (m_error.empty()) m_error = "truncated frame body";
  }

 private:
  // Counts a lower bound of the bytes consumed so far: one per header plus the payload.
  bool item(std::size_t payload = 0) {
    // A str of 5 bytes adds 6: one for the header and five for the text. Longer headers still
    // count as one, which keeps the total a lower bound.
    m_consumed += 1 + payload;
    // The cap keeps the subtraction m_size - m_consumed in start_array() from wrapping round.
    if (m_consumed > m_size) m_consumed = m_size;
    return true;
  }
  bool fail(const std::string& text) {
    if (m_error.empty()) m_error = text;
    return false;
  }

  std::size_t m_size;
  std::size_t m_consumed = 0;
  std::size_t m_depth = 0;
  std::string m_error;
};

// Throws DecodeError unless the bytes are exactly one acceptable msgpack value. It must run before
// the body is unpacked.
void scan(const char* data, std::size_t size) {
  ScanVisitor visitor(size);
  std::size_t off = 0;
  const bool ok = msgpack::parse(data, size, off, visitor);
  if (!ok) {
    throw DecodeError(visitor.error().empty() ? std::string("malformed frame body") : visitor.error());
  }
  // The parser stops after the first complete value and leaves off behind it, so with 12 bytes and
  // off at 10 there are 2 trailing bytes.
  if (off < size) {
    throw DecodeError(std::to_string(size - off) + " trailing bytes after the frame body");
  }
}

// Names a msgpack kind for error texts. Both integer kinds share one word, as do both float
// widths, since the difference means nothing to the reader of the message.
const char* kind_name(msgpack::type::object_type t) {
  switch (t) {
    case msgpack::type::NIL:
      return "nil";
    case msgpack::type::BOOLEAN:
      return "bool";
    case msgpack::type::POSITIVE_INTEGER:
    case msgpack::type::NEGATIVE_INTEGER:
      return "integer";
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
      return "float";
    case msgpack::type::STR:
      return "str";
    case msgpack::type::BIN:
      return "bin";
    case msgpack::type::ARRAY:
      return "array";
    case msgpack::type::MAP:
      return "map";
    case msgpack::type::EXT:
      return "ext";
  }
  return "unknown";
}

}  // namespace

// Turns the unpacked body into a frame; a friend of Message and Tm_struct to append members in order
// without their per-member lookup (uniqueness is checked here with a hash set).
class BodyDecoder {
 public:
  // Reads the six fields in order: protocol version, frame kind, correlation id, message type,
  // request name, member list. The last three go to message_fields(), which nested messages use
  // too.
  Frame frame(const msgpack::object& root) {
    if (root.type != msgpack::type::ARRAY) throw DecodeError("frame body is not an array");
    // Has to come before f[0] is read.
    if (root.via.array.size == 0) throw DecodeError("frame body has 0 fields, expected 6");
    const msgpack::object* f = root.via.array.ptr;
    // The version is checked before the field count, so a frame of another version with, say,
    // seven fields is reported as an unsupported version and not as a wrong count.
    const uint64_t version = unsigned_in(f[0], std::numeric_limits<uint32_t>::max(), "protocol version");
    if (version != kProtocolVersion)
      throw DecodeError("unsupported protocol version " + std::to_string(version));
    if (root.via.array.size != 6) {
      throw DecodeError("frame body has " + std::to_string(root.via.array.size) + " fields, expected 6");
    }
    // A kind above 255 is reported as out of range, a smaller one above Notification as unknown.
    // Only after both checks is the cast to FrameKind made.
    const uint64_t kind = unsigned_in(f[1], std::numeric_limits<uint8_t>::max(), "frame kind");
    if (kind > static_cast<uint64_t>(FrameKind::Notification)) {
      throw DecodeError("unknown frame kind " + std::to_string(kind));
    }
    Frame out{
        static_cast<FrameKind>(kind),
        static_cast<uint32_t>(unsigned_in(f[2], std::numeric_limits<uint32_t>::max(), "correlation id")),
        Message()};
    message_fields(f[3], f[4], f[5], out.message);
    return out;
  }

 private:
  // Counts one nesting level for as long as it lives. structure(), array() and message() each hold
  // one during their work, so recursion through value() is bounded. The frame's own message is not
  // counted. If the constructor throws, the destructor does not run and the count stays raised, so
  // a decoder is not to be used again after an error.
  struct Level {
    explicit Level(BodyDecoder& d) : m_d(d) {
      if (++m_d.m_depth > kMaxNestingDepth) {
        throw DecodeError("nesting deeper than " + std::to_string(kMaxNestingDepth) + " levels");
      }
    }
    ~Level() { --m_d.m_depth; }
    BodyDecoder& m_d;
  };

  static void expect(const msgpack::object& o, msgpack::type::object_type t, const char* what) {
    if (o.type != t) {
      throw DecodeError(std::string("expected ") + kind_name(t) + " for " + what + ", got " +
                        kind_name(o.type));
    }
  }

  // Checks kind and exact field count together, so callers may index ptr[0] to ptr[size - 1]
  // freely. The returned reference points into the unpacked tree and is valid only while that
  // lives.
  static const msgpack::object_array& array_of(const msgpack::object& o, uint32_t size, const char* what) {
    expect(o, msgpack::type::ARRAY, what);
    if (o.via.array.size != size) {
      throw DecodeError(std::string(what) + " has " + std::to_string(o.via.array.size) +
                        " fields, expected " + std::to_string(size));
    }
    return o.via.array;
  }

  static std::string string_of(const msgpack::object& o, const char* what) {
    expect(o, msgpack::type::STR, what);
    // Copies by length, so zero bytes inside the text are kept and the result no longer depends on
    // the input buffer.
    return std::string(o.via.str.ptr, o.via.str.size);
  }

  // Returns an integer from 0 to max. A negative number gets a range error and not a type error,
  // because it is an integer, only one that does not fit: 300 and -1 are both out of range for
  // uint8.
  static uint64_t unsigned_in(const msgpack::object& o, uint64_t max, const char* what) {
    if (o.type == msgpack::type::NEGATIVE_INTEGER) {
      throw DecodeError(std::string("value ") + std::to_string(o.via.i64) + " out of range for " + what);
    }
    if (o.type != msgpack::type::POSITIVE_INTEGER) {
      throw DecodeError(std::string("expected integer for ") + what + ", got " + kind_name(o.type));
    }
    if (o.via.u64 > max) {
      throw DecodeError(std::string("value ") + std::to_string(o.via.u64) + " out of range for " + what);
    }
    return o.via.u64;
  }

  static int64_t signed_in(const msgpack::object& o, int64_t min, int64_t max, const char* what) {
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
      // Compared as unsigned before the cast, since a value above the int64 maximum would
      // otherwise turn negative and pass. For int8, 200 is greater than 127 and is refused.
      if (o.via.u64 > static_cast<uint64_t>(max)) {
        throw DecodeError(std::string("value ") + std::to_string(o.via.u64) + " out of range for " + what);
      }
      return static_cast<int64_t>(o.via.u64);
    }
    if (o.type != msgpack::type::NEGATIVE_INTEGER) {
      throw DecodeError(std::string("expected integer for ") + what + ", got " + kind_name(o.type));
    }
    // Only the lower bound matters for a negative number: for int8, -129 is refused and -128
    // passes.
    if (o.via.i64 < min) {
      throw DecodeError(std::string("value ") + std::to_string(o.via.i64) + " out of range for " + what);
    }
    return o.via.i64;
  }

  // Takes the allowed range from T, so the cast cannot change the value. Both branches are
  // compiled for each T, but only the one matching its sign runs.
  template <typename T>
  static T integer(const msgpack::object& o, const char* what) {
    if (std::numeric_limits<T>::is_signed) {
      return static_cast<T>(signed_in(o, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), what));
    }
    return static_cast<T>(unsigned_in(o, std::numeric_limits<T>::max(), what));
  }

  // Every code from the wire passes through here before it becomes a Tm_value_type, so the
  // switches that follow see only codes below kTmTypeCount.
  static Tm_value_type type_code(const msgpack::object& o) {
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
      if (o.via.u64 < static_cast<uint64_t>(kTmTypeCount)) return static_cast<Tm_value_type>(o.via.u64);
      throw DecodeError("unknown type code " + std::to_string(o.via.u64));
    }
    if (o.type == msgpack::type::NEGATIVE_INTEGER) {
      throw DecodeError("unknown type code " + std::to_string(o.via.i64));
    }
    throw DecodeError(std::string("expected integer for type code, got ") + kind_name(o.type));
  }

  static Tm_binary binary_of(const msgpack::object& o, const char* what) {
    expect(o, msgpack::type::BIN, what);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(o.via.bin.ptr);
    // Copies the bytes out of the input buffer; a size of 0 gives an empty binary.
    return Tm_binary(p, p + o.via.bin.size);
  }

  // Integers are taken too: msgpack writers commonly send an integral double as an integer.
  static double double_of(const msgpack::object& o) {
    // Integers beyond 2^53 may be rounded to the nearest double.
    if (o.type == msgpack::type::POSITIVE_INTEGER) return static_cast<double>(o.via.u64);
    if (o.type == msgpack::type::NEGATIVE_INTEGER) return static_cast<double>(o.via.i64);
    if (o.type != msgpack::type::FLOAT64 && o.type != msgpack::type::FLOAT32) {
      throw DecodeError(std::string("expected float for double, got ") + kind_name(o.type));
    }
    // msgpack stores a float32 widened in the same f64 field, so one read serves both.
    return o.via.f64;
  }

  // Fills out from a type, a name and a member list, each member being an array of group, name,
  // type code and value. Members keep their wire order. Nested messages come back here through
  // value() and message().
  void message_fields(const msgpack::object& type, const msgpack::object& name,
                      const msgpack::object& members, Message& out) {
    out.set_msg_type(integer<int32_t>(type, "message type"));
    out.set_request_name(string_of(name, "request name"));
    expect(members, msgpack::type::ARRAY, "member list");
    // The key is the pair of group and name: the same name may appear in two groups, but not twice
    // in one.
    std::set<std::pair<uint32_t, std::string>> seen;
    for (uint32_t i = 0; i < members.via.array.size; ++i) {
      const msgpack::object_array& m = array_of(members.via.array.ptr[i], 4, "member");
      const uint32_t group = integer<uint32_t>(m.ptr[0], "member group");
      std::string memberName = string_of(m.ptr[1], "member name");
      // Errors from the value and the duplicate check get the member's name and group in front.
      // Since each nested message does the same, the final text reads as a path from the outermost
      // member to the fault.
      try {
        Tm_value v = value(m.ptr[2], m.ptr[3]);
        if (!seen.emplace(group, memberName).second) throw DecodeError("duplicate member");
        // memberName is copied and not moved, because the handler below still needs it.
        out.m_members.push_back(Tm_member{group, memberName, std::move(v)});
      } catch (const DecodeError& e) {
        throw DecodeError("member '" + memberName + "' in group " + std::to_string(group) + ": " + e.what());
      }
    }
  }

  // Decodes one value by the type code sent beside it. The code decides which msgpack kind is
  // accepted, so a str under an integer code is an error and not a conversion.
  Tm_value value(const msgpack::object& code, const msgpack::object& o) {
    switch (type_code(code)) {
      case TMV_INT8:
        return Tm_value(integer<int8_t>(o, "int8"));
      case TMV_UINT8:
        return Tm_value(integer<uint8_t>(o, "uint8"));
      case TMV_INT16:
        return Tm_value(integer<int16_t>(o, "int16"));
      case TMV_UINT16:
        return Tm_value(integer<uint16_t>(o, "uint16"));
      case TMV_INT32:
        return Tm_value(integer<int32_t>(o, "int32"));
      case TMV_UINT32:
        return Tm_value(integer<uint32_t>(o, "uint32"));
      case TMV_INT64:
        return Tm_value(integer<int64_t>(o, "int64"));
      case TMV_UINT64:
        return Tm_value(integer<uint64_t>(o, "uint64"));
      case TMV_DOUBLE:
        return Tm_value(double_of(o));
      case TMV_BOOL:
        expect(o, msgpack::type::BOOLEAN, "bool");
        return Tm_value(o.via.boolean);
      case TMV_STRING:
        return Tm_value(string_of(o, "string"));
      case TMV_STRUCT:
        // release() passes the finished object to own(), which takes it over, so a large subtree
        // is not cloned at each level on the way up.
        return Tm_value::own(structure(o).release());
      case TMV_ARRAY:
        return Tm_value::own(array(o).release());
      case TMV_DATE:
        // A date travels as a plain int64, which becomes its millisecond count.
        return Tm_value(Tm_date{integer<int64_t>(o, "date")});
      case TMV_BINARY:
        return Tm_value(binary_of(o, "binary"));
      case TMV_FILE: {
        // A file is an array of two fields, the name as str and the content as bin.
        const msgpack::object_array& f = array_of(o, 2, "file");
        return Tm_value(Tm_file{string_of(f.ptr[0], "file name"), binary_of(f.ptr[1], "file content")});
      }
      case TMV_MESSAGE:
        return Tm_value::own(message(o).release());
    }
    throw DecodeError("unknown type code");  // not reached: type_code() accepts only the codes above
  }

  // Decodes an array of members, each made of name, type code and value. The level is taken first,
  // so nesting that is too deep stops before any member is read.
  std::unique_ptr<Tm_struct> structure(const msgpack::object& o) {
    Level level(*this);
    expect(o, msgpack::type::ARRAY, "struct");
    auto out = std::make_unique<Tm_struct>();
    std::unordered_set<std::string> seen;
    for (uint32_t i = 0; i < o.via.array.size; ++i) {
      const msgpack::object_array& m = array_of(o.via.array.ptr[i], 3, "struct member");
      std::string name = string_of(m.ptr[0], "struct member name");
      Tm_value v = value(m.ptr[1], m.ptr[2]);
      // insert() stores its own copy of the name, which leaves name free for the message here and
      // for the move below.
      if (!seen.insert(name).second) throw DecodeError("duplicate struct member '" + name + "'");
      out->m_members.push_back(Tm_struct_member{std::move(name), std::move(v)});
    }
    return out;
  }

  // The layout is the element type code followed by an array of bare values. The code is sent once
  // for all elements, so mixed types cannot occur, and an empty array still keeps its element
  // type.
  std::unique_ptr<Tm_array> array(const msgpack::object& o) {
    Level level(*this);
    const msgpack::object_array& a = array_of(o, 2, "array");
    const Tm_value_type elementType = type_code(a.ptr[0]);
    expect(a.ptr[1], msgpack::type::ARRAY, "array elements");
    auto out = std::make_unique<Tm_array>(elementType);
    const msgpack::object_array& e = a.ptr[1].via.array;
    for (uint32_t i = 0; i < e.size; ++i) {
      const msgpack::object& x = e.ptr[i];
      // Structs, arrays and messages recurse and are handed over by pointer; the remaining types
      // go to add_simple().
      switch (elementType) {
        case TMV_STRUCT:
          out->add_member_and_own(structure(x).release());
          break;
        case TMV_ARRAY:
          out->add_member_and_own(array(x).release());
          break;
        case TMV_MESSAGE:
          out->add_member_and_own(message(x).release());
          break;
        default:
          add_simple(*out, elementType, x);
      }
    }
    return out;
  }

  // Applies the same checks as value(), but adds straight to the array without a Tm_value for each
  // element.
  void add_simple(Tm_array& out, Tm_value_type elementType, const msgpack::object& x) {
    switch (elementType) {
      case TMV_INT8:
        return out.add_member(integer<int8_t>(x, "int8"));
      case TMV_UINT8:
        return out.add_member(integer<uint8_t>(x, "uint8"));
      case TMV_INT16:
        return out.add_member(integer<int16_t>(x, "int16"));
      case TMV_UINT16:
        return out.add_member(integer<uint16_t>(x, "uint16"));
      case TMV_INT32:
        return out.add_member(integer<int32_t>(x, "int32"));
      case TMV_UINT32:
        return out.add_member(integer<uint32_t>(x, "uint32"));
      case TMV_INT64:
        return out.add_member(integer<int64_t>(x, "int64"));
      case TMV_UINT64:
        return out.add_member(integer<uint64_t>(x, "uint64"));
      case TMV_DOUBLE:
        return out.add_member(double_of(x));
      case TMV_BOOL:
        expect(x, msgpack::type::BOOLEAN, "bool");
        return out.add_member(x.via.boolean);
      case TMV_STRING:
        return out.add_member(string_of(x, "string"));
      case TMV_DATE:
        return out.add_member(Tm_date{integer<int64_t>(x, "date")});
      case TMV_BINARY:
        return out.add_member(binary_of(x, "binary"));
      case TMV_FILE: {
        const msgpack::object_array& f = array_of(x, 2, "file");
        return out.add_member(Tm_file{string_of(f.ptr[0], "file name"), binary_of(f.ptr[1], "file content")});
      }
      // Reached only by struct, array and message codes, which array() handles before calling
      // this.
      default:
        throw DecodeError("unexpected element type " + tm_type_name(elementType));
    }
  }

  // A nested message has three fields: type, name and member list. Version, kind and correlation
  // id belong to the frame alone.
  std::unique_ptr<Message> message(const msgpack::object& o) {
    Level level(*this);
    const msgpack::object_array& m = array_of(o, 3, "message");
    auto out = std::make_unique<Message>();
    message_fields(m.ptr[0], m.ptr[1], m.ptr[2], *out);
    return out;
  }

  // Levels open now, changed only by Level.
  int m_depth = 0;
};

// Takes the body without the length prefix and throws DecodeError for bad input. The returned
// Frame holds copies of its strings and binaries, so data may be released afterwards.
Frame decode_body(const uint8_t* data, std::size_t size) {
  if (size == 0) throw DecodeError("empty frame body");
  if (size > kMaxFrameSize) {
    throw DecodeError("frame length " + std::to_string(size) + " exceeds the limit of " +
                      std::to_string(kMaxFrameSize) + " bytes");
  }
  const char* bytes = reinterpret_cast<const char*>(data);
  // Must come before unpack(), which reserves memory for arrays from the counts it reads.
  scan(bytes, size);
  // Owns the memory of the unpacked tree, so it has to stay alive until frame() has returned.
  msgpack::object_handle handle;
  try {
    // Strings and binaries stay in the caller's buffer while decoding.
    handle = msgpack::unpack(
        bytes, size, [](msgpack::type::object_type, std::size_t, void*) { return true; }, nullptr);
  } catch (const std::exception& e) {
    // Turns the library's exceptions into DecodeError, so callers see one type for malformed
    // bodies.
    throw DecodeError(std::string("malformed frame body: ") + e.what());
  }
  BodyDecoder decoder;
  return decoder.frame(handle.get());
}

}  // namespace wire
}  // namespace lynrpc
