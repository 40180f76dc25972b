// Feeds arbitrary bytes to the frame reader and the body decoder. Whatever decodes must survive a round trip:
// encoding it again and decoding that gives the same frame.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <lynrpc/lynrpc.h>

namespace {

void check_round_trip(const lynrpc::wire::Frame& frame) {
  std::vector<uint8_t> bytes;
  try {
    bytes = lynrpc::wire::encode_frame(frame.kind, frame.correlationId, frame.message);
  } catch (const lynrpc::Tm_exception& e) {
    std::fprintf(stderr, "decoded frame does not encode: %s\n", e.what());
    std::abort();
  }
  lynrpc::wire::Frame again = lynrpc::wire::decode_body(bytes.data() + 4, bytes.size() - 4);
  if (again.kind != frame.kind || again.correlationId != frame.correlationId ||
      again.message != frame.message) {
    std::fprintf(stderr, "round trip changed the frame\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  try {
    check_round_trip(lynrpc::wire::decode_body(data, size));
  } catch (const lynrpc::wire::DecodeError&) {
  }

  // The same bytes as a stream, in two pieces, so that frames split across reads are exercised.
  lynrpc::wire::FrameReader reader;
  const std::size_t half = size / 2;
  reader.feed(data, half);
  for (int round = 0; round < 2; ++round) {
    for (;;) {
      try {
        std::optional<lynrpc::wire::Frame> frame = reader.next();
        if (!frame) break;
        check_round_trip(*frame);
      } catch (const lynrpc::wire::DecodeError&) {
        if (reader.buffered() == 0) break;
      }
    }
    if (round == 0) reader.feed(data + half, size - half);
  }
  return 0;
}
