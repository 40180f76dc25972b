/*
 * Builds the bytes for each kind of wire fault from a correct reply. The reply is first encoded as
 * a plain frame, then the chosen fault cuts it, repeats it, precedes it with other frames or
 * replaces it. Nothing is sent here: the caller gets the bytes and a flag telling whether to close
 * the connection afterwards.
 */
#include "WireFault.h"

#include <lynrpc/Wire.h>

#include "MessageConvert.h"

namespace vantor_sim {

namespace {

using lynrpc::wire::FrameKind;

// Correlation ids the simulator answers with for requests nobody sent; far above what a host reaches.
constexpr uint32_t kUnknownCorrelationBase = 0xF0000000u;

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// Big-endian length prefix: 8 becomes 00 00 00 08.
std::vector<uint8_t> header(uint32_t length) {
  return {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
          static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
}

std::vector<uint8_t> frame(FrameKind kind, uint32_t correlationId, const SimMessage& m) {
  return lynrpc::wire::encode_frame(kind, correlationId, toMessage(m));
}

// The reply with its status members as numbers, where the peer expects a bool or a text.
SimMessage wrongTypes(SimMessage reply) {
  // Works on a by-value copy, so the caller's reply keeps its types; a reply with neither member
  // comes back unchanged.
  for (SimMember& m : reply.members)
    if (m.name == "Return" || m.name == "ErrNo") m.value = SimValue::u32(7);
  return reply;
}

SimMessage unaskedNotification(uint32_t sequence) {
  SimMessage n;
  n.request = "Dut_1.PollingNotify";
  // The modulo keeps the sum at or below 0xFFFFFFFE, so it cannot wrap to low ids; ids repeat
  // after 65535 notifications.
  n.add("asyncNotifierId", SimValue::u32(0xFFFF0000u + sequence % 0xFFFFu));
  n.add("ErrorInfo", SimValue::text(""));
  n.add("ColumnCount", SimValue::u16(1));
  n.add("Result", SimValue::texts({std::to_string(sequence)}));
  n.add("ErrNo", SimValue::text("NONE"));
  return n;
}

}  // namespace

WireFaultBytes wireFaultBytes(WireFault fault, const SimMessage& reply, uint32_t correlationId,
                              uint32_t floodCount) {
  WireFaultBytes out;
  const std::vector<uint8_t> plain = frame(FrameKind::Reply, correlationId, reply);
  switch (fault) {
    case WireFault::Garbage:
      // 0xc1 is the one byte msgpack never uses.
      out.bytes = header(8);
      // The length matches the eight bytes sent, so the framing holds and only decoding the
      // payload can fail.
      out.bytes.insert(out.bytes.end(), 8, 0xc1);
      break;
    case WireFault::TruncatedFrame:
      // Half, rounded down: a 41-byte frame is cut to 20.
      out.bytes.assign(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(plain.size() / 2));
      out.closeAfter = true;
      break;
    case WireFault::OversizeLength:
      out.bytes = header(0xFFFFFFF0u);
      // Just 16 bytes follow a length of nearly 4 GiB, and the connection is not closed.
      out.bytes.insert(out.bytes.end(), 16, 0);
      break;
    case WireFault::WrongType:
      out.bytes = frame(FrameKind::Reply, correlationId, wrongTypes(reply));
      break;
    case WireFault::DuplicateReply:
      out.bytes = plain;
      append(out.bytes, plain);
      break;
    case WireFault::UnknownReply:
      // The stray reply goes first, so the peer has to get past it to reach its real answer.
      out.bytes = frame(FrameKind::Reply, kUnknownCorrelationBase + correlationId % 0x0FFFFFFFu, reply);
      append(out.bytes, plain);
      break;
    case WireFault::NotificationFlood:
      // The whole flood is built in memory ahead of the reply; a count of 0 leaves the plain reply
      // alone.
      for (uint32_t i = 0; i < floodCount; ++i)
        append(out.bytes, frame(FrameKind::Notification, 0, unaskedNotification(i)));
      append(out.bytes, plain);
      break;
  }
  return out;
}

}  // namespace vantor_sim
