#pragma once
// The counters of one virtual machine of a VMware session, one object per port, owned by the host under
// the port. Used under the task hold.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PortStatsFields.h"
#include "frame/PropertyTable.h"
#include "kelhost/Result.h"

namespace kel {
namespace configurator {

// The properties are the fields of EDC_VMWARE_FIELDS (frame/PortStatsFields.h).
#define EDC_VMWARE_RESULTS_PROPERTIES(VALUE, LIST) EDC_RESULT_PROPERTIES_OF(EDC_VMWARE_FIELDS, VALUE)

class EDC_API CExternalDeviceVmwareResults : public ::kel::framework::CResult {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31039000;
  static constexpr ::kel::framework::PropId REL_PARENT_PORT = 0x31039001;
  static constexpr ::kel::framework::PropId REL_RESULT_PARENT_PORT = 0x31039002;
  EDC_PROPERTY_MEMBERS(EDC_VMWARE_RESULTS_PROPERTIES)

  CExternalDeviceVmwareResults() = default;
  ~CExternalDeviceVmwareResults() override = default;
};

}  // namespace configurator
}  // namespace kel
