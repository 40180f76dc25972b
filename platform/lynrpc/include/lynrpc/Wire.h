#pragma once
// The wire form of messages. A frame is a 4-byte big-endian body length and a msgpack body:
//   [version, kind, correlationId, msgType, requestName, [[group, name, typeCode, value], ...]]
// Values by type code: the integers as msgpack integers, double as float, bool, string as str;
//   struct  [[name, typeCode, value], ...]      array   [elementTypeCode, [value, ...]]
//   date    milliseconds (integer)               binary  bin
//   file    [name, bin]                          message [msgType, requestName, [members...]]
// Decoding accepts nothing else and never trusts a count before the bytes that back it have been seen.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lynrpc/Message.h"
#include "lynrpc/TmExceptions.h"

namespace lynrpc {
namespace wire {

enum class FrameKind : uint8_t { Request = 0, Reply = 1, Notification = 2 };
constexpr uint32_t kProtocolVersion = 1;
constexpr std::size_t kMaxFrameSize = 16u * 1024 * 1024;  // body bytes
constexpr int kMaxNestingDepth = 32;                      // nested structs, arrays and messages

struct Frame {
  FrameKind kind;
  uint32_t correlationId;
  Message message;
};

// A frame that cannot be decoded; the text says what was wrong.
class DecodeError : public Tm_exception {
 public:
  explicit DecodeError(const std::string& text) : Tm_exception(text) {}
};

// Header and body. Throws Tm_exception when the message cannot be encoded: a body over kMaxFrameSize,
// nesting deeper than kMaxNestingDepth, or an array whose accept disagrees with its type or count.
std::vector<uint8_t> encode_frame(FrameKind kind, uint32_t correlationId, const Message& msg);

// Decodes one body (without the length header); throws DecodeError.
Frame decode_body(const uint8_t* data, std::size_t size);

// Decodes exactly one whole frame as encode_frame gives it (length header and body); throws DecodeError when the
// header is short, the length is over the limit or does not match the size.
Frame decode_frame(const uint8_t* data, std::size_t size);

// Splits a byte stream into frames. One reader per connection; not thread-safe.
class FrameReader {
 public:
  void feed(const uint8_t* data, std::size_t size);
  // A whole frame once buffered, else nothing. Throws DecodeError on a bad frame; a bad body is dropped
  // first, but after a length over kMaxFrameSize (rejected as soon as the header is seen) the stream has
  // no usable frame boundary any more and every later call throws again.
  std::optional<Frame> next();
  std::size_t buffered() const { return m_buffer.size() - m_start; }
  // Bytes of memory the reader holds for the stream, read or not.
  std::size_t held() const { return m_buffer.capacity(); }

 private:
  std::vector<uint8_t> m_buffer;
  std::size_t m_start = 0;  // first unread byte
  std::string m_broken;     // set once the stream lost its framing
};

}  // namespace wire
}  // namespace lynrpc
