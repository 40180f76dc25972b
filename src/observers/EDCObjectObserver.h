#pragma once
// Abstract base of the notification observers: each holds one subscription of the RPC manager for a
// session and shows in Status whether it runs. The host owns them (mandatory children of devices and
// sessions); used under the task hold.
#include <cstdint>

#include "frame/MetaRegistrar.h"
#include "kelhost/Scriptable.h"

namespace kel {
namespace configurator {

class CEDCObjectObserver : public ::kel::framework::CScriptable {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31015000;
  static constexpr ::kel::framework::PropId PROP_STATUS = 0x31015001;

  // Whether the subscription runs. The two pending states are shown only, never set.
  enum EnumState : uint8_t { STOPPED = 0, RUNNING = 1, PENDING_START = 2, PENDING_STOP = 3 };

  ~CEDCObjectObserver() override = default;

  void SetStatus(uint8_t value) { Set(PROP_STATUS, value); }
  uint8_t GetStatus() const { return Get<uint8_t>(PROP_STATUS); }

 protected:
  CEDCObjectObserver() = default;
};

}  // namespace configurator
}  // namespace kel
