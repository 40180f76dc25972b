#pragma once
// The counters of one virtual machine of a VMware session, one object per port, owned by the host under
// the port. Used under the task hold.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "kelhost/Result.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceVmwareResults : public ::kel::framework::CResult {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31039000;
  static constexpr ::kel::framework::PropId REL_PARENT_PORT = 0x31039001;
  static constexpr ::kel::framework::PropId REL_RESULT_PARENT_PORT = 0x31039002;
  static constexpr ::kel::framework::PropId PROP_AGGREGATE_NETWORK_PERFORMANCE = 0x31039003;
  static constexpr ::kel::framework::PropId PROP_TOTAL_CPU_TIME_READY_STATE = 0x31039004;
  static constexpr ::kel::framework::PropId PROP_TOTAL_CPU_TIME_WAITING_FOR_SWAP_IN = 0x31039005;
  static constexpr ::kel::framework::PropId PROP_AVG_CPU_PERCENTAGE_USAGE = 0x31039006;
  static constexpr ::kel::framework::PropId PROP_AVG_CPU_MHZ_USAGE = 0x31039007;
  static constexpr ::kel::framework::PropId PROP_MEMORY_ACTIVELY_USED = 0x31039008;
  static constexpr ::kel::framework::PropId PROP_MEMORY_PERCENT_USAGE = 0x31039009;
  static constexpr ::kel::framework::PropId PROP_AVG_RX_RATE = 0x3103900A;
  static constexpr ::kel::framework::PropId PROP_AVG_TX_RATE = 0x3103900B;
  static constexpr ::kel::framework::PropId PROP_CPU_COUNT = 0x3103900C;
  static constexpr ::kel::framework::PropId PROP_NIC_COUNT = 0x3103900D;
  static constexpr ::kel::framework::PropId PROP_TIMESTAMP = 0x3103900E;

  CExternalDeviceVmwareResults() = default;
  ~CExternalDeviceVmwareResults() override = default;

  void SetAggregateNetworkPerformance(uint64_t value) { Set(PROP_AGGREGATE_NETWORK_PERFORMANCE, value); }
  uint64_t GetAggregateNetworkPerformance() const {
    return Get<uint64_t>(PROP_AGGREGATE_NETWORK_PERFORMANCE);
  }
  void SetTotalCpuTimeReadyState(uint64_t value) { Set(PROP_TOTAL_CPU_TIME_READY_STATE, value); }
  uint64_t GetTotalCpuTimeReadyState() const { return Get<uint64_t>(PROP_TOTAL_CPU_TIME_READY_STATE); }
  void SetTotalCpuTimeWaitingForSwapIn(uint64_t value) {
    Set(PROP_TOTAL_CPU_TIME_WAITING_FOR_SWAP_IN, value);
  }
  uint64_t GetTotalCpuTimeWaitingForSwapIn() const {
    return Get<uint64_t>(PROP_TOTAL_CPU_TIME_WAITING_FOR_SWAP_IN);
  }
  void SetAvgCpuPercentageUsage(double value) { Set(PROP_AVG_CPU_PERCENTAGE_USAGE, value); }
  double GetAvgCpuPercentageUsage() const { return Get<double>(PROP_AVG_CPU_PERCENTAGE_USAGE); }
  void SetAvgCpuMhzUsage(uint64_t value) { Set(PROP_AVG_CPU_MHZ_USAGE, value); }
  uint64_t GetAvgCpuMhzUsage() const { return Get<uint64_t>(PROP_AVG_CPU_MHZ_USAGE); }
  void SetMemoryActivelyUsed(uint64_t value) { Set(PROP_MEMORY_ACTIVELY_USED, value); }
  uint64_t GetMemoryActivelyUsed() const { return Get<uint64_t>(PROP_MEMORY_ACTIVELY_USED); }
  void SetMemoryPercentUsage(double value) { Set(PROP_MEMORY_PERCENT_USAGE, value); }
  double GetMemoryPercentUsage() const { return Get<double>(PROP_MEMORY_PERCENT_USAGE); }
  void SetAvgRxRate(uint64_t value) { Set(PROP_AVG_RX_RATE, value); }
  uint64_t GetAvgRxRate() const { return Get<uint64_t>(PROP_AVG_RX_RATE); }
  void SetAvgTxRate(uint64_t value) { Set(PROP_AVG_TX_RATE, value); }
  uint64_t GetAvgTxRate() const { return Get<uint64_t>(PROP_AVG_TX_RATE); }
  void SetCpuCount(uint16_t value) { Set(PROP_CPU_COUNT, value); }
  uint16_t GetCpuCount() const { return Get<uint16_t>(PROP_CPU_COUNT); }
  void SetNicCount(uint16_t value) { Set(PROP_NIC_COUNT, value); }
  uint16_t GetNicCount() const { return Get<uint16_t>(PROP_NIC_COUNT); }
  void SetTimestamp(const std::string& value) { Set(PROP_TIMESTAMP, value); }
  std::string GetTimestamp() const { return Get<std::string>(PROP_TIMESTAMP); }
};

}  // namespace configurator
}  // namespace kel
