#pragma once
// Abstract base of the notification observers: each holds one subscription of the RPC manager for a
// session and shows in Status whether it runs. The host owns them (mandatory children of devices and
// sessions); used under the task hold.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "kelhost/RpcManager.h"
#include "kelhost/Scriptable.h"
#include "lynrpc/lynrpc.h"

namespace kel {
namespace configurator {

class EDC_API CEDCObjectObserver : public ::kel::framework::CScriptable {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31015000;
  static constexpr ::kel::framework::PropId PROP_STATUS = 0x31015001;

  // Whether the subscription runs. The two pending states are shown only, never set.
  enum EnumState : uint8_t { STOPPED = 0, RUNNING = 1, PENDING_START = 2, PENDING_STOP = 3 };

  ~CEDCObjectObserver() override = default;

  void SetStatus(uint8_t value) { Set(PROP_STATUS, value); }
  uint8_t GetStatus() const { return Get<uint8_t>(PROP_STATUS); }

  // Subscribes for `sessionHandle` with `request` (whose asyncNotifierId is this object's handle) and
  // routes the notifications named `name` to m_notifyDelegate. True at once when already running; false
  // with `error` set when the device cannot be reached or the RPC manager refuses (Status is RUNNING then).
  virtual bool Register(uint32_t sessionHandle, lynrpc::Message& request, const std::string& name,
                        std::string& error);
  // Ends the subscription with the matching delete `request`; only the local route is dropped when the
  // device cannot be reached. Status is STOPPED afterwards whatever the result.
  virtual bool Unregister(lynrpc::Message& request, std::string& error);

  uint32_t GetSessionHandle() const { return m_sessionHandle; }
  int32_t GetNotificationId() const { return m_notificationId; }

 protected:
  CEDCObjectObserver() = default;

  // Bound by each subclass's constructor; handed to the RPC manager at registration.
  ::kel::framework::NotifyDelegate m_notifyDelegate;
  int32_t m_notificationId = -1;
  uint32_t m_sessionHandle = 0;
};

}  // namespace configurator
}  // namespace kel
