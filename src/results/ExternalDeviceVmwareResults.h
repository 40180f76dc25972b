/*
 * Gives typed access to one virtual machine's totals and averages, which are held as host
 * properties and not as C++ members. The accessors work by property id, so the ids, the accessor
 * types and the tag tables in the source file must agree. Per-CPU and per-NIC figures are kept in
 * objects of their own classes; here there are only the machine's sums and the two counts.
 */
#pragma once
// The counters of one virtual machine of a VMware session, one object per port, owned by the host under
// the port. Used under the task hold.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"
#include "kelhost/Result.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceVmwareResults : public ::kel::framework::CResult {
  EDC_DECLARE_META_CLASS()

 public:
  // Relation and property ids count up in hexadecimal from the class id, so 0x31039009 is followed
  // by 0x3103900A. The CPU result class starts at 0x3103A000, which bounds the range this class
  // can use.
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

  EDC_PROPERTY_ACCESSORS(AggregateNetworkPerformance, uint64_t, PROP_AGGREGATE_NETWORK_PERFORMANCE)
  EDC_PROPERTY_ACCESSORS(TotalCpuTimeReadyState, uint64_t, PROP_TOTAL_CPU_TIME_READY_STATE)
  void SetTotalCpuTimeWaitingForSwapIn(uint64_t value) {
    // Writes by property id, so the value's type has to fit the "u64" in the property's tags.
    Set(PROP_TOTAL_CPU_TIME_WAITING_FOR_SWAP_IN, value);
  }
  // The template argument must be the type that the setter stores.
  uint64_t GetTotalCpuTimeWaitingForSwapIn() const {
    return Get<uint64_t>(PROP_TOTAL_CPU_TIME_WAITING_FOR_SWAP_IN);
  }
  // Percentages are double, unlike the MHz figure, which is a whole number.
  EDC_PROPERTY_ACCESSORS(AvgCpuPercentageUsage, double, PROP_AVG_CPU_PERCENTAGE_USAGE)
  EDC_PROPERTY_ACCESSORS(AvgCpuMhzUsage, uint64_t, PROP_AVG_CPU_MHZ_USAGE)
  EDC_PROPERTY_ACCESSORS(MemoryActivelyUsed, uint64_t, PROP_MEMORY_ACTIVELY_USED)
  EDC_PROPERTY_ACCESSORS(MemoryPercentUsage, double, PROP_MEMORY_PERCENT_USAGE)
  EDC_PROPERTY_ACCESSORS(AvgRxRate, uint64_t, PROP_AVG_RX_RATE)
  EDC_PROPERTY_ACCESSORS(AvgTxRate, uint64_t, PROP_AVG_TX_RATE)
  EDC_PROPERTY_ACCESSORS(CpuCount, uint16_t, PROP_CPU_COUNT)
  EDC_PROPERTY_ACCESSORS(NicCount, uint16_t, PROP_NIC_COUNT)
  EDC_PROPERTY_ACCESSORS(Timestamp, std::string, PROP_TIMESTAMP)
};

}  // namespace configurator
}  // namespace kel
