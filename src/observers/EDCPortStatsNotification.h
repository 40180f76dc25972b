#pragma once
// A session's port-statistics observer. It subscribes to nothing by itself; the host creates one with
// every session and owns it. Used under the task hold.
#include <cstdint>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "lynrpc/lynrpc.h"
#include "observers/EDCObjectObserver.h"

namespace kel {
namespace configurator {

class EDC_API CEDCPortStatsNotification : public CEDCObjectObserver {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31016000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x31016001;

  CEDCPortStatsNotification() = default;
  ~CEDCPortStatsNotification() override = default;

  // Does nothing: the device's CEDCPortStatsObject handles port statistics, and m_notifyDelegate stays
  // empty.
  void OnNotifyMsg(uint16_t status, lynrpc::Message* notification, void* context) override {
    (void)status, (void)notification, (void)context;
  }
};

}  // namespace configurator
}  // namespace kel
