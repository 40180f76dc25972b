#pragma once
// The bytes a faulty Device Vantor sends in place of a reply, for scenarios that test how a peer copes.
#include <cstdint>
#include <vector>

#include "vantor_sim/SimMessage.h"
#include "vantor_sim/Scenario.h"

namespace vantor_sim {

struct WireFaultBytes {
  std::vector<uint8_t> bytes;
  bool closeAfter = false;  // the connection ends once they are sent
};

WireFaultBytes wireFaultBytes(WireFault fault, const SimMessage& reply, uint32_t correlationId,
                              uint32_t floodCount);

}  // namespace vantor_sim
