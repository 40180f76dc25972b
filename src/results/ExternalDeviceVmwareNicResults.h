#pragma once
// The counters of one NIC of a VMware virtual machine, one object per NIC id, owned by the host under the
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

// The properties are the fields of EDC_VMWARE_NIC_FIELDS (frame/PortStatsFields.h).
#define EDC_VMWARE_NIC_RESULTS_PROPERTIES(VALUE, LIST) EDC_RESULT_PROPERTIES_OF(EDC_VMWARE_NIC_FIELDS, VALUE)

class EDC_API CExternalDeviceVmwareNicResults : public ::kel::framework::CResult {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x3103B000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x3103B001;
  static constexpr ::kel::framework::PropId REL_RESULT_PARENT_CONFIG = 0x3103B002;
  EDC_PROPERTY_MEMBERS(EDC_VMWARE_NIC_RESULTS_PROPERTIES)

  CExternalDeviceVmwareNicResults() = default;
  ~CExternalDeviceVmwareNicResults() override = default;

  // " (VMware NIC: " + NicId in decimal + ")", appended to the object's name by whoever names it.
  std::string GetNameTail() const;
};

}  // namespace configurator
}  // namespace kel
