#pragma once
// A session's port-status observer. It subscribes to nothing by itself; the host creates one with every
// session and owns it. Used under the task hold.
#include "frame/MetaRegistrar.h"
#include "observers/EDCObjectObserver.h"

namespace kel {
namespace configurator {

class CEDCPortStatusNotification : public CEDCObjectObserver {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31018000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x31018001;

  CEDCPortStatusNotification() = default;
  ~CEDCPortStatusNotification() override = default;
};

}  // namespace configurator
}  // namespace kel
