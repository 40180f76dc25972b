#pragma once
// An external device's observer of the custom-polling subscription; fills the session's custom-polling
// result. The host creates one with every device and owns it; used under the task hold.
#include "frame/MetaRegistrar.h"
#include "observers/EDCObjectObserver.h"

namespace kel {
namespace configurator {

class CEDCPollingObject : public CEDCObjectObserver {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x3101A000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x3101A001;

  CEDCPollingObject() = default;
  ~CEDCPollingObject() override = default;
};

}  // namespace configurator
}  // namespace kel
