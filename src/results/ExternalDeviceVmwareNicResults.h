#pragma once
// The counters of one NIC of a VMware virtual machine, one object per NIC id, owned by the host under the
// port. Used under the task hold.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"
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

  EDC_PROPERTY_ACCESSORS(NicId, uint64_t, PROP_NIC_ID)
  EDC_PROPERTY_ACCESSORS(TotalRxPackets, uint64_t, PROP_TOTAL_RX_PACKETS)
  EDC_PROPERTY_ACCESSORS(TotalTxPackets, uint64_t, PROP_TOTAL_TX_PACKETS)
  EDC_PROPERTY_ACCESSORS(AvgRxRate, uint64_t, PROP_AVG_RX_RATE)
  EDC_PROPERTY_ACCESSORS(AvgTxRate, uint64_t, PROP_AVG_TX_RATE)
};

}  // namespace configurator
}  // namespace kel
