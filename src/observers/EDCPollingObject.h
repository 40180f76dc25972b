#pragma once
// An external device's observer of the custom-polling subscription; fills the session's custom-polling
// result. The host creates one with every device and owns it; used under the task hold, and its
// notification handler runs on the RPC dispatcher thread, which holds the task hold while it runs.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "kelhost/Delegate.h"
#include "observers/EDCObjectObserver.h"

namespace kel {
namespace configurator {

class EDC_API CEDCPollingObject : public CEDCObjectObserver {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x3101A000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x3101A001;

  CEDCPollingObject();
  ~CEDCPollingObject() override = default;

  // One notification of the subscription; status and context are not used.
  void OnNotifyMsg(uint16_t status, lynrpc::Message* notification, void* context) override;
};

}  // namespace configurator
}  // namespace kel
