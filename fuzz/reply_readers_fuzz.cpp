// Feeds arbitrary frame bodies to every reader of the Device Vantor's replies and notifications. A reader
// may refuse a message with the library's exception, never otherwise; the counted-entry cursor never
// hands out entries beyond its list.
#include <cstddef>
#include <cstdint>
#include <exception>

#include <lynrpc/lynrpc.h>

#include "FuzzSupport.h"
#include "messaging/DeviceVantorMessages.h"

using namespace kel::configurator;

namespace {

// Only the library's exception is swallowed; any other type escapes and ends the run as a crash.
// Wrapping each read separately lets the later readers still run after one refuses.
template <typename Fn>
void Refusable(Fn&& read) {
  try {
    read();
  } catch (const lynrpc::Tm_exception&) {
  }
}

// Counts {2, 3} over 5 entries pass as first 0, count 2 with 3 remaining, then first 2, count 3
// with 0 remaining. Stopping before the list is used up is accepted.
void CheckCursor(const std::vector<uint16_t>& counts, std::size_t entries) {
  CCountedEntryCursor cursor(counts, entries);
  std::size_t first = 0, count = 0, end = 0;
  while (cursor.Next(first, count)) {
    // Each run must begin where the previous one ended, the first at 0, so gaps and overlaps fail
    // too.
    if (first != end || first + count > entries) edc_fuzz::Broken("cursor left its list");
    end = first + count;
    if (cursor.Remaining() != entries - end) edc_fuzz::Broken("cursor miscounts what remains");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  edc_fuzz::QuietLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  lynrpc::wire::Frame frame;
  try {
    frame = lynrpc::wire::decode_body(data, size);
  } catch (const lynrpc::wire::DecodeError&) {
    return 0;
  }
  const lynrpc::Message& msg = frame.message;
  int status = 0;
  uint16_t columns = 0;
  uint32_t notifier = 0;
  std::string info;
  std::vector<uint32_t> ids;
  std::vector<std::string> texts;
  // Every reader gets the same message, whatever its kind, so each also meets bodies meant for
  // another.
  Refusable([&] { ReadReturnReply(msg); });
  Refusable([&] { ReadConfigPortsReply(msg); });
  Refusable([&] { ReadCustomizedCommandReply(msg); });
  Refusable([&] { ReadGetAllPortsReply(msg); });
  Refusable([&] { ReadGetPortStatusReply(msg); });
  Refusable([&] { ReadRunRecordedFileReply(msg); });
  Refusable([&] { ReadPollingNotify(msg, notifier, info, columns, texts, status); });
  std::vector<PortStatsRecord> stats;
  Refusable([&] { ReadPortStatsNotify(msg, notifier, ids, stats, status, info); });
  std::vector<VmwareResultRecord> vmware;
  std::vector<uint16_t> cpuCounts, nicCounts;
  std::vector<CpuResultRecord> cpus;
  std::vector<NicResultRecord> nics;
  Refusable([&] { ReadPortStatsVmwareNotify(msg, notifier, ids, vmware, cpuCounts, cpus, nicCounts, nics); });
  // Reached even after a refusal, when the vectors hold whatever was filled before the throw; the
  // cursor must stay within bounds even if counts and entries disagree.
  CheckCursor(cpuCounts, cpus.size());
  CheckCursor(nicCounts, nics.size());
  return 0;
}
