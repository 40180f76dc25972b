#pragma once
// A session's port-status observer. It subscribes to nothing by itself; the host creates one with every
// session and owns it. Used under the task hold.
#include <cstdint>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "lynrpc/lynrpc.h"
#include "observers/EDCObjectObserver.h"

namespace kel {
namespace configurator {

class EDC_API CEDCPortStatusNotification : public CEDCObjectObserver {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31018000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x31018001;

  CEDCPortStatusNotification();
  ~CEDCPortStatusNotification() override = default;

  bool OnInit() override { return true; }

  // Port status is refreshed by command, so these only trace; both return true and change nothing.
  virtual bool SendRegisterMsg();
  virtual bool SendUnregisterMsg();
  void OnNotifyMsg(uint16_t status, lynrpc::Message* notification, void* context) override;
  void OnSessionStateModified() override;
  // Kept in the exported class's virtual table, after the operations above; nothing calls it here.
  virtual void OnPortsModified() {}
};

}  // namespace configurator
}  // namespace kel
