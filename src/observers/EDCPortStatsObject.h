#pragma once
// An external device's observer of the port-statistics subscription; fills the result objects under the
// device's ports. The host creates one with every device and owns it; used under the task hold, and its
// notification handlers run on the RPC dispatcher thread, which holds the task hold while they run.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "kelhost/Delegate.h"
#include "observers/EDCObjectObserver.h"

namespace kel {
namespace configurator {

class EDC_API CEDCPortStatsObject : public CEDCObjectObserver {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31017000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x31017001;

  CEDCPortStatsObject();
  ~CEDCPortStatsObject() override = default;

  // One notification of the subscription; status and context are not used.
  void OnNotifyMsg(uint16_t status, lynrpc::Message* notification, void* context) override;
  // A data notification of a VMware session: the virtual machine, CPU and NIC results of each port.
  void HandleVmwareMsg(lynrpc::Message* notification);

 private:
  // A data notification of a telnet or SSH session: the traffic result of each port. False, after an
  // error line, when the notification cannot be read.
  bool HandlePortStatsMsg(lynrpc::Message& notification);
};

}  // namespace configurator
}  // namespace kel
