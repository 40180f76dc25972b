#pragma once
// The traffic counters of one port of a telnet or SSH session, owned by the host under the port. Used under
// the task hold.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"
#include "kelhost/Result.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDevicePortResults : public ::kel::framework::CResult {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x3101B000;
  static constexpr ::kel::framework::PropId REL_PARENT_PORT = 0x3101B001;
  static constexpr ::kel::framework::PropId REL_RESULT_PARENT_PORT = 0x3101B002;
  static constexpr ::kel::framework::PropId PROP_TIMESTAMP = 0x3101B003;
  static constexpr ::kel::framework::PropId PROP_TOTAL_TX_COUNT = 0x3101B004;
  static constexpr ::kel::framework::PropId PROP_TOTAL_RX_COUNT = 0x3101B005;
  static constexpr ::kel::framework::PropId PROP_TOTAL_TX_RATE = 0x3101B006;
  static constexpr ::kel::framework::PropId PROP_TOTAL_RX_RATE = 0x3101B007;

  CExternalDevicePortResults() = default;
  ~CExternalDevicePortResults() override = default;

  EDC_PROPERTY_ACCESSORS(Timestamp, std::string, PROP_TIMESTAMP)
  EDC_PROPERTY_ACCESSORS(TotalTxCount, int64_t, PROP_TOTAL_TX_COUNT)
  EDC_PROPERTY_ACCESSORS(TotalRxCount, int64_t, PROP_TOTAL_RX_COUNT)
  EDC_PROPERTY_ACCESSORS(TotalTxRate, int64_t, PROP_TOTAL_TX_RATE)
  EDC_PROPERTY_ACCESSORS(TotalRxRate, int64_t, PROP_TOTAL_RX_RATE)
};

}  // namespace configurator
}  // namespace kel
