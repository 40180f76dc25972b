#pragma once
// The counters of one CPU of a VMware virtual machine, one object per CPU id, owned by the host under the
// port. Used under the task hold.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PortStatsFields.h"
#include "frame/PropertyTable.h"
#include "kelhost/Result.h"

namespace kel {
namespace configurator {

// The properties are the fields of EDC_VMWARE_CPU_FIELDS (frame/PortStatsFields.h).
#define EDC_VMWARE_CPU_RESULTS_PROPERTIES(VALUE, LIST) EDC_RESULT_PROPERTIES_OF(EDC_VMWARE_CPU_FIELDS, VALUE)

class EDC_API CExternalDeviceVmwareCpuResults : public ::kel::framework::CResult {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x3103A000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x3103A001;
  static constexpr ::kel::framework::PropId REL_RESULT_PARENT_CONFIG = 0x3103A002;
  EDC_PROPERTY_MEMBERS(EDC_VMWARE_CPU_RESULTS_PROPERTIES)

  CExternalDeviceVmwareCpuResults() = default;
  ~CExternalDeviceVmwareCpuResults() override = default;

  // " (VMware CPU: " + CpuId in decimal + ")", appended to the object's name by whoever names it.
  std::string GetNameTail() const;
};

}  // namespace configurator
}  // namespace kel
