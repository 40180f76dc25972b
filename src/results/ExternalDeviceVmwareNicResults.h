#pragma once
// The counters of one NIC of a VMware virtual machine, one object per NIC id, owned by the host under the
// port. Used under the task hold.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "kelhost/Result.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceVmwareNicResults : public ::kel::framework::CResult {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x3103B000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x3103B001;
  static constexpr ::kel::framework::PropId REL_RESULT_PARENT_CONFIG = 0x3103B002;
  static constexpr ::kel::framework::PropId PROP_NIC_ID = 0x3103B003;
  static constexpr ::kel::framework::PropId PROP_TOTAL_RX_PACKETS = 0x3103B004;
  static constexpr ::kel::framework::PropId PROP_TOTAL_TX_PACKETS = 0x3103B005;
  static constexpr ::kel::framework::PropId PROP_AVG_RX_RATE = 0x3103B006;
  static constexpr ::kel::framework::PropId PROP_AVG_TX_RATE = 0x3103B007;

  CExternalDeviceVmwareNicResults() = default;
  ~CExternalDeviceVmwareNicResults() override = default;

  // " (VMware NIC: " + NicId in decimal + ")", appended to the object's name by whoever names it.
  std::string GetNameTail() const;

  void SetNicId(uint64_t value) { Set(PROP_NIC_ID, value); }
  uint64_t GetNicId() const { return Get<uint64_t>(PROP_NIC_ID); }
  void SetTotalRxPackets(uint64_t value) { Set(PROP_TOTAL_RX_PACKETS, value); }
  uint64_t GetTotalRxPackets() const { return Get<uint64_t>(PROP_TOTAL_RX_PACKETS); }
  void SetTotalTxPackets(uint64_t value) { Set(PROP_TOTAL_TX_PACKETS, value); }
  uint64_t GetTotalTxPackets() const { return Get<uint64_t>(PROP_TOTAL_TX_PACKETS); }
  void SetAvgRxRate(uint64_t value) { Set(PROP_AVG_RX_RATE, value); }
  uint64_t GetAvgRxRate() const { return Get<uint64_t>(PROP_AVG_RX_RATE); }
  void SetAvgTxRate(uint64_t value) { Set(PROP_AVG_TX_RATE, value); }
  uint64_t GetAvgTxRate() const { return Get<uint64_t>(PROP_AVG_TX_RATE); }
};

}  // namespace configurator
}  // namespace kel
