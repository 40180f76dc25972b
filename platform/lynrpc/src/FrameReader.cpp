#include "lynrpc/Wire.h"

namespace lynrpc {
namespace wire {

namespace {
constexpr std::size_t kHeaderSize = 4;
// Consumed bytes are dropped from the front once they are this many and half the buffer.
constexpr std::size_t kCompactThreshold = 64 * 1024;
// An emptied buffer keeps at most this much, so a connection that once took a large frame does not hold
// its size for as long as it lives.
constexpr std::size_t kKeepCapacity = 16 * 1024;
}  // namespace

Frame decode_frame(const uint8_t* data, std::size_t size) {
  FrameReader reader;
  reader.feed(data, size);
  std::optional<Frame> frame = reader.next();
  if (!frame) throw DecodeError("truncated frame: " + std::to_string(size) + " bytes");
  if (reader.buffered() != 0)
    throw DecodeError("trailing bytes after the frame: " + std::to_string(reader.buffered()));
  return std::move(*frame);
}

void FrameReader::feed(const uint8_t* data, std::size_t size) {
  if (!m_broken.empty() || size == 0) return;
  m_buffer.insert(m_buffer.end(), data, data + size);
}

std::optional<Frame> FrameReader::next() {
  if (!m_broken.empty()) throw DecodeError(m_broken);
  if (buffered() < kHeaderSize) return std::nullopt;
  const uint8_t* h = m_buffer.data() + m_start;
  const std::size_t length = (static_cast<std::size_t>(h[0]) << 24) | (static_cast<std::size_t>(h[1]) << 16) |
                             (static_cast<std::size_t>(h[2]) << 8) | static_cast<std::size_t>(h[3]);
  if (length > kMaxFrameSize) {
    m_broken = "frame length " + std::to_string(length) + " exceeds the limit of " +
               std::to_string(kMaxFrameSize) + " bytes";
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_start = 0;
    throw DecodeError(m_broken);
  }
  if (buffered() < kHeaderSize + length) return std::nullopt;

  const uint8_t* body = h + kHeaderSize;
  const std::size_t end = m_start + kHeaderSize + length;
  // The frame leaves the buffer whether or not it decodes, so a bad body cannot be read twice.
  struct Advance {
    FrameReader& r;
    std::size_t end;
    ~Advance() {
      r.m_start = end;
      if (r.m_start == r.m_buffer.size()) {
        r.m_buffer.clear();
        if (r.m_buffer.capacity() > kKeepCapacity) std::vector<uint8_t>().swap(r.m_buffer);
        r.m_start = 0;
      } else if (r.m_start >= kCompactThreshold && r.m_start * 2 >= r.m_buffer.size()) {
        r.m_buffer.erase(r.m_buffer.begin(), r.m_buffer.begin() + static_cast<std::ptrdiff_t>(r.m_start));
        r.m_start = 0;
      }
    }
  } advance{*this, end};
  return decode_body(body, length);
}

}  // namespace wire
}  // namespace lynrpc
