#pragma once
// The traffic counters of one port of a telnet or SSH session, owned by the host under the port. Used under
// the task hold.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PortStatsFields.h"
#include "frame/PropertyTable.h"
#include "kelhost/Result.h"

namespace kel {
namespace configurator {

// The properties are the fields of EDC_PORT_STATS_FIELDS (frame/PortStatsFields.h).
#define EDC_PORT_RESULTS_PROPERTIES(VALUE, LIST) EDC_RESULT_PROPERTIES_OF(EDC_PORT_STATS_FIELDS, VALUE)

class EDC_API CExternalDevicePortResults : public ::kel::framework::CResult {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x3101B000;
  static constexpr ::kel::framework::PropId REL_PARENT_PORT = 0x3101B001;
  static constexpr ::kel::framework::PropId REL_RESULT_PARENT_PORT = 0x3101B002;
  EDC_PROPERTY_MEMBERS(EDC_PORT_RESULTS_PROPERTIES)

  CExternalDevicePortResults() = default;
  ~CExternalDevicePortResults() override = default;
};

}  // namespace configurator
}  // namespace kel
