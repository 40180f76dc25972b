/*
 * Turns a message into one frame: a four byte length followed by a msgpack array of six fields.
 * encode_frame() leaves room for the length, writes the fixed fields, lets Encoder walk the
 * members as a visitor, and fills in the length last. All output passes through FrameBuffer, which
 * enforces the size limit. Errors are thrown as Tm_exception, and a partly written frame is never
 * returned.
 */
#include <msgpack.hpp>

#include <cstring>

#include "lynrpc/TmArray.h"
#include "lynrpc/TmStruct.h"
#include "lynrpc/TmVisitor.h"
#include "lynrpc/Wire.h"

namespace lynrpc {
namespace wire {

namespace {

// Size of the length prefix, which is not counted in the length it states.
constexpr std::size_t kHeaderSize = 4;

// msgpack output straight into the frame; refuses to grow past the frame limit.
class FrameBuffer {
 public:
  // The vector must already hold the header bytes, or the subtraction in write() would wrap.
  explicit FrameBuffer(std::vector<uint8_t>& out) : m_out(out) {}
  void write(const char* data, std::size_t size) {
    // Tested before inserting, so the vector does not grow beyond the limit even for one large
    // value.
    if (m_out.size() - kHeaderSize + size > kMaxFrameSize) {
      throw Tm_exception("message too large: the frame body exceeds the limit of " +
                         std::to_string(kMaxFrameSize) + " bytes");
    }
    m_out.insert(m_out.end(), reinterpret_cast<const uint8_t*>(data),
                 reinterpret_cast<const uint8_t*>(data) + size);
  }

 private:
  std::vector<uint8_t>& m_out;
};

using Packer = msgpack::packer<FrameBuffer>;

// Used for byte lengths and element counts alike. An element takes at least one byte, so a count
// above the frame limit could not fit either. Checking here stops before a header is written for
// it.
uint32_t checked_length(std::size_t size) {
  if (size > kMaxFrameSize) {
    throw Tm_exception("message too large: a value of " + std::to_string(size) +
                       " bytes exceeds the limit of " + std::to_string(kMaxFrameSize) + " bytes");
  }
  return static_cast<uint32_t>(size);
}

// Writes each value in the layout BodyDecoder reads. A visit method writes only the value; its
// type code has been written by whoever calls accept(), or once for a whole array.
class Encoder : public Tm_visitor {
 public:
  Encoder(Packer& pk, FrameBuffer& buffer) : m_pk(pk), m_buffer(buffer) {}

  void members(const std::vector<Tm_member>& members) {
    m_pk.pack_array(checked_length(members.size()));
    for (const Tm_member& m : members) {
      m_pk.pack_array(4);
      m_pk.pack_uint32(m.group);
      str(m.name);
      // The code goes before the value because the decoder picks its reader from it.
      m_pk.pack_int(m.value.type());
      m.value.accept(*this);
    }
  }

  // msgpack picks the shortest form for an integer, so an int64 holding 5 takes one byte. The
  // width is restored from the type code, not from the bytes.
  void visit_int8(int8_t v) override { m_pk.pack_int8(v); }
  void visit_uint8(uint8_t v) override { m_pk.pack_uint8(v); }
  void visit_int16(int16_t v) override { m_pk.pack_int16(v); }
  void visit_uint16(uint16_t v) override { m_pk.pack_uint16(v); }
  void visit_int32(int32_t v) override { m_pk.pack_int32(v); }
  void visit_uint32(uint32_t v) override { m_pk.pack_uint32(v); }
  void visit_int64(int64_t v) override { m_pk.pack_int64(v); }
  void visit_uint64(uint64_t v) override { m_pk.pack_uint64(v); }
  // Always a float64: msgpack's pack_double turns integral values into integers and loses -0.0.
  void visit_double(double v) override {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    char raw[9];
    // The msgpack marker for a float64, followed by eight bytes.
    raw[0] = static_cast<char>(0xcb);
    // Highest byte first: for 1.0 the bits are 0x3FF0000000000000, so i = 0 shifts by 56 and gives
    // 3F, and i = 1 shifts by 48 and gives F0.
    for (int i = 0; i < 8; ++i) raw[1 + i] = static_cast<char>(bits >> (56 - 8 * i));
    // Goes round the packer into the same buffer, so the bytes land in order and the size limit
    // still applies.
    m_buffer.write(raw, sizeof raw);
  }
  void visit_bool(bool v) override { v ? m_pk.pack_true() : m_pk.pack_false(); }
  void visit_string(const std::string& v) override { str(v); }
  void visit_struct(const Tm_struct& v) override {
    Level level(*this);
    m_pk.pack_array(checked_length(v.members().size()));
    for (const Tm_struct_member& m : v.members()) {
      m_pk.pack_array(3);
      str(m.name);
      m_pk.pack_int(m.value.type());
      m.value.accept(*this);
    }
  }
  void visit_array(const Tm_array& v) override {
    Level level(*this);
    Tm_value_type elementType = v.get_value_type();
    if (!is_valid_type(elementType)) {
      throw Tm_exception("cannot encode an array of element type code " +
                         std::to_string(static_cast<int>(elementType)));
    }
    // The count has to be known before the first element, because msgpack puts it in the array
    // header.
    int count = v.get_member_count();
    if (count < 0) throw Tm_exception("cannot encode an array of negative count " + std::to_string(count));
    m_pk.pack_array(2);
    m_pk.pack_int(elementType);
    m_pk.pack_array(static_cast<uint32_t>(count));
    // The elements go through a checking visitor that forwards to this encoder. A nested array
    // arrives at visit_array() again and gets a checker of its own.
    ElementEncoder elements(*this, elementType);
    v.accept(elements);
    // The header already promises count elements. With 3 promised and 2 written, a reader would
    // take the next value in the frame for the third, so the whole encoding is given up.
    if (elements.visited() != count) {
      throw Tm_exception("cannot encode an array that reports " + std::to_string(count) +
                         " elements but visits " + std::to_string(elements.visited()));
    }
  }
  void visit_date(const Tm_date& v) override { m_pk.pack_int64(v.milliseconds); }
  void visit_binary(const Tm_binary& v) override { bin(v); }
  void visit_file(const Tm_file& v) override {
    m_pk.pack_array(2);
    str(v.name);
    bin(v.content);
  }
  void visit_message(const Message& v) override {
    Level level(*this);
    m_pk.pack_array(3);
    m_pk.pack_int32(v.get_msg_type());
    str(v.get_request_name());
    members(v.members());
  }

 private:
  // The same nesting limit as the decoder's, so that nothing is sent that a peer must refuse.
  struct Level {
    // Held by visit_struct(), visit_array() and visit_message() for their whole visit. The
    // outermost message is written without one, which matches how the decoder counts.
    explicit Level(Encoder& e) : m_e(e) {
      if (++m_e.m_depth > kMaxNestingDepth) {
        throw Tm_exception("cannot encode nesting deeper than " + std::to_string(kMaxNestingDepth) +
                           " levels");
      }
    }
    ~Level() { --m_e.m_depth; }
    Encoder& m_e;
  };

  // Checks that a derived array visits only its own element type and counts the elements.
  class ElementEncoder : public Tm_visitor {
   public:
    ElementEncoder(Encoder& e, Tm_value_type type) : m_e(e), m_type(type) {}
    int visited() const { return m_visited; }
    void visit_int8(int8_t v) override {
      check(TMV_INT8);
      m_e.visit_int8(v);
    }
    void visit_uint8(uint8_t v) override {
      check(TMV_UINT8);
      m_e.visit_uint8(v);
    }
    void visit_int16(int16_t v) override {
      check(TMV_INT16);
      m_e.visit_int16(v);
    }
    void visit_uint16(uint16_t v) override {
      check(TMV_UINT16);
      m_e.visit_uint16(v);
    }
    void visit_int32(int32_t v) override {
      check(TMV_INT32);
      m_e.visit_int32(v);
    }
    void visit_uint32(uint32_t v) override {
      check(TMV_UINT32);
      m_e.visit_uint32(v);
    }
    void visit_int64(int64_t v) override {
      check(TMV_INT64);
      m_e.visit_int64(v);
    }
    void visit_uint64(uint64_t v) override {
      check(TMV_UINT64);
      m_e.visit_uint64(v);
    }
    void visit_double(double v) override {
      check(TMV_DOUBLE);
      m_e.visit_double(v);
    }
    void visit_bool(bool v) override {
      check(TMV_BOOL);
      m_e.visit_bool(v);
    }
    void visit_string(const std::string& v) override {
      check(TMV_STRING);
      m_e.visit_string(v);
    }
    void visit_struct(const Tm_struct& v) override {
      check(TMV_STRUCT);
      m_e.visit_struct(v);
    }
    void visit_array(const Tm_array& v) override {
      check(TMV_ARRAY);
      m_e.visit_array(v);
    }
    void visit_date(const Tm_date& v) override {
      check(TMV_DATE);
      m_e.visit_date(v);
    }
    void visit_binary(const Tm_binary& v) override {
      check(TMV_BINARY);
      m_e.visit_binary(v);
    }
    void visit_file(const Tm_file& v) override {
      check(TMV_FILE);
      m_e.visit_file(v);
    }
    void visit_message(const Message& v) override {
      check(TMV_MESSAGE);
      m_e.visit_message(v);
    }

   private:
    // Called before forwarding, so no byte of a wrong element is written. Without it the reader
    // would decode the element by the array's code.
    void check(Tm_value_type got) {
      if (got != m_type) {
        throw Tm_exception("cannot encode an array of " + tm_type_name(m_type) + " that visits a " +
                           tm_type_name(got));
      }
      ++m_visited;
    }
    Encoder& m_e;
    Tm_value_type m_type;
    int m_visited = 0;
  };

  // The header and the body must state the same length, so n is used for both.
  void str(const std::string& s) {
    uint32_t n = checked_length(s.size());
    m_pk.pack_str(n);
    m_pk.pack_str_body(s.data(), n);
  }
  void bin(const Tm_binary& b) {
    uint32_t n = checked_length(b.size());
    m_pk.pack_bin(n);
    m_pk.pack_bin_body(reinterpret_cast<const char*>(b.data()), n);
  }

  Packer& m_pk;
  FrameBuffer& m_buffer;  // the packer's own, for raw writes
  int m_depth = 0;
};

}  // namespace

std::vector<uint8_t> encode_frame(FrameKind kind, uint32_t correlationId, const Message& msg) {
  // An enum can hold a number without a name, and the decoder refuses such kinds.
  if (kind != FrameKind::Request && kind != FrameKind::Reply && kind != FrameKind::Notification) {
    throw Tm_exception("cannot encode a frame of unknown kind " + std::to_string(static_cast<int>(kind)));
  }
  // Four placeholder bytes; the body length is known only once everything is packed.
  std::vector<uint8_t> out(kHeaderSize, 0);
  FrameBuffer buffer(out);
  Packer pk(buffer);
  // The order of the six fields is fixed by BodyDecoder::frame(): version, kind, correlation id,
  // message type, request name, members.
  pk.pack_array(6);
  pk.pack_uint32(kProtocolVersion);
  pk.pack_uint8(static_cast<uint8_t>(kind));
  pk.pack_uint32(correlationId);
  pk.pack_int32(msg.get_msg_type());
  Encoder encoder(pk, buffer);
  encoder.visit_string(msg.get_request_name());
  encoder.members(msg.members());
  const std::size_t body = out.size() - kHeaderSize;
  // Highest byte first: a body of 300 bytes is 0x12C and gives 00 00 01 2C.
  out[0] = static_cast<uint8_t>(body >> 24);
  out[1] = static_cast<uint8_t>(body >> 16);
  out[2] = static_cast<uint8_t>(body >> 8);
  out[3] = static_cast<uint8_t>(body);
  return out;
}

}  // namespace wire
}  // namespace lynrpc
