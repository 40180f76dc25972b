#pragma once
// The traffic counters of one port of a telnet or SSH session, owned by the host under the port. Used under
// the task hold.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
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

  void SetTimestamp(const std::string& value) { Set(PROP_TIMESTAMP, value); }
  std::string GetTimestamp() const { return Get<std::string>(PROP_TIMESTAMP); }
  void SetTotalTxCount(int64_t value) { Set(PROP_TOTAL_TX_COUNT, value); }
  int64_t GetTotalTxCount() const { return Get<int64_t>(PROP_TOTAL_TX_COUNT); }
  void SetTotalRxCount(int64_t value) { Set(PROP_TOTAL_RX_COUNT, value); }
  int64_t GetTotalRxCount() const { return Get<int64_t>(PROP_TOTAL_RX_COUNT); }
  void SetTotalTxRate(int64_t value) { Set(PROP_TOTAL_TX_RATE, value); }
  int64_t GetTotalTxRate() const { return Get<int64_t>(PROP_TOTAL_TX_RATE); }
  void SetTotalRxRate(int64_t value) { Set(PROP_TOTAL_RX_RATE, value); }
  int64_t GetTotalRxRate() const { return Get<int64_t>(PROP_TOTAL_RX_RATE); }
};

}  // namespace configurator
}  // namespace kel
