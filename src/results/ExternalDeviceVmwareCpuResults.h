#pragma once
// The counters of one CPU of a VMware virtual machine, one object per CPU id, owned by the host under the
// port. Used under the task hold.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"
#include "kelhost/Result.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceVmwareCpuResults : public ::kel::framework::CResult {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x3103A000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x3103A001;
  static constexpr ::kel::framework::PropId REL_RESULT_PARENT_CONFIG = 0x3103A002;
  static constexpr ::kel::framework::PropId PROP_CPU_ID = 0x3103A003;
  static constexpr ::kel::framework::PropId PROP_TOTAL_CPU_TIME_READY_STATE = 0x3103A004;
  static constexpr ::kel::framework::PropId PROP_TOTAL_CPU_TIME_WAIT_STATE = 0x3103A005;
  static constexpr ::kel::framework::PropId PROP_TOTAL_CPU_TIME_SYSTEM_PROCESSES = 0x3103A006;
  static constexpr ::kel::framework::PropId PROP_TOTAL_CPU_TIME_WAITING_FOR_SWAP_IN = 0x3103A007;
  static constexpr ::kel::framework::PropId PROP_AVG_CPU_MHZ_USAGE = 0x3103A008;
  static constexpr ::kel::framework::PropId PROP_TOTAL_USED_CPU_TIME = 0x3103A009;

  CExternalDeviceVmwareCpuResults() = default;
  ~CExternalDeviceVmwareCpuResults() override = default;

  // " (VMware CPU: " + CpuId in decimal + ")", appended to the object's name by whoever names it.
  std::string GetNameTail() const;

  EDC_PROPERTY_ACCESSORS(CpuId, uint64_t, PROP_CPU_ID)
  EDC_PROPERTY_ACCESSORS(TotalCpuTimeReadyState, uint64_t, PROP_TOTAL_CPU_TIME_READY_STATE)
  EDC_PROPERTY_ACCESSORS(TotalCpuTimeWaitState, uint64_t, PROP_TOTAL_CPU_TIME_WAIT_STATE)
  EDC_PROPERTY_ACCESSORS(TotalCpuTimeSystemProcesses, uint64_t, PROP_TOTAL_CPU_TIME_SYSTEM_PROCESSES)
  void SetTotalCpuTimeWaitingForSwapIn(uint64_t value) {
    Set(PROP_TOTAL_CPU_TIME_WAITING_FOR_SWAP_IN, value);
  }
  uint64_t GetTotalCpuTimeWaitingForSwapIn() const {
    return Get<uint64_t>(PROP_TOTAL_CPU_TIME_WAITING_FOR_SWAP_IN);
  }
  EDC_PROPERTY_ACCESSORS(AvgCpuMhzUsage, uint64_t, PROP_AVG_CPU_MHZ_USAGE)
  EDC_PROPERTY_ACCESSORS(TotalUsedCpuTime, uint64_t, PROP_TOTAL_USED_CPU_TIME)
};

}  // namespace configurator
}  // namespace kel
