#pragma once
// An external device's observer of the port-statistics subscription; fills the result objects under the
// device's ports. The host creates one with every device and owns it; used under the task hold.
#include "frame/MetaRegistrar.h"
#include "observers/EDCObjectObserver.h"

namespace kel {
namespace configurator {

class CEDCPortStatsObject : public CEDCObjectObserver {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31017000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x31017001;

  CEDCPortStatsObject() = default;
  ~CEDCPortStatsObject() override = default;
};

}  // namespace configurator
}  // namespace kel
