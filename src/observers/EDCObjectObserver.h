#pragma once
// Abstract base of the notification observers: each holds one subscription of the RPC manager for a
// session and shows in Status whether it runs. The host owns them (mandatory children of devices and
// sessions); used under the task hold.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"
#include "kelhost/Delegate.h"
#include "kelhost/RpcManager.h"
#include "kelhost/Scriptable.h"
#include "lynrpc/lynrpc.h"

namespace kel {
namespace configurator {

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_OBJECT_OBSERVER_PROPERTIES(VALUE, LIST) \
  VALUE(Status, PROP_STATUS, uint8_t, 0x31015001, State("Status", "STOPPED"), Enumeration("EnumState"), {})

class EDC_API CEDCObjectObserver : public ::kel::framework::CScriptable {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31015000;
  EDC_PROPERTY_MEMBERS(EDC_OBJECT_OBSERVER_PROPERTIES)

  // Whether the subscription runs. The two pending states are shown only, never set.
  enum EnumState : uint8_t { STOPPED = 0, RUNNING = 1, PENDING_START = 2, PENDING_STOP = 3 };

  // How a device observer's subscription ends: the stop command run for its session (with the handle list
  // it targets and what its warning calls the subscription), and the builder of the delete request sent
  // when the observer goes away.
  struct Subscription {
    ::kel::framework::ClassId stopCommandClass;
    ::kel::framework::PropId stopHandleListId;
    const char* what;
    void (*buildDelete)(lynrpc::Message& request, uint32_t asyncNotifierId);
  };

  ~CEDCObjectObserver() override = default;

  // Subscribes for `sessionHandle` with `request` (whose asyncNotifierId is this object's handle) and
  // routes the notifications named `name` to m_notifyDelegate. True at once when already running; false
  // with `error` set when the device cannot be reached or the RPC manager refuses (Status is RUNNING then).
  // An observer with a Subscription then watches the session's started state; false also when the
  // session is gone.
  virtual bool Register(uint32_t sessionHandle, lynrpc::Message& request, const std::string& name,
                        std::string& error);
  // Ends the subscription with the matching delete `request`; only the local route is dropped when the
  // device cannot be reached. Status is STOPPED afterwards whatever the result.
  virtual bool Unregister(lynrpc::Message& request, std::string& error);

  // One notification of the subscription.
  virtual void OnNotifyMsg(uint16_t status, lynrpc::Message* notification, void* context) = 0;
  // The session's EDC_SESSION_STATE delegate: a closed session ends a subscription not yet stopped.
  virtual void OnSessionStateModified();
  // With a Subscription: a running subscription is ended first and a refused end refuses the deletion;
  // then the session stops calling this object.
  bool OnMarkDelete() override;

  uint32_t GetSessionHandle() const { return m_sessionHandle; }
  int32_t GetNotificationId() const { return m_notificationId; }

  // The recorded test case behind the notifications; named in the warnings.
  void SetTestCaseFile(const std::string& file) { m_testCaseFile = file; }
  const std::string& GetTestCaseFile() const { return m_testCaseFile; }

 protected:
  // An observer that subscribes to nothing by itself.
  CEDCObjectObserver() = default;
  // A device observer: its delegates are bound to OnNotifyMsg and OnSessionStateModified, and its
  // subscription ends as `subscription` says (a static table that outlives the observer).
  explicit CEDCObjectObserver(const Subscription& subscription);

  // Runs the stop command for this observer's session to its end on the calling thread and warns
  // "<name>: stopping the <what> failed: <error>" when it fails. Status is STOPPED afterwards unless the
  // observer was deleted meanwhile. Does nothing without a Subscription.
  void RunStopCommand();
  // The failure statuses of a data notification: warns naming the test case, and stops the subscription
  // when the session is not open. False for any other status.
  bool HandleFailureStatus(int errNo, const std::string& errorInfo);

  // Bound by the constructor (or by a subclass's); handed to the RPC manager at registration.
  ::kel::framework::NotifyDelegate m_notifyDelegate;
  int32_t m_notificationId = -1;
  uint32_t m_sessionHandle = 0;

 private:
  // The subscription itself, without watching the session.
  bool Subscribe(uint32_t sessionHandle, lynrpc::Message& request, const std::string& name,
                 std::string& error);

  const Subscription* m_subscription = nullptr;
  std::string m_testCaseFile;
  ::kel::framework::Delegate<void()> m_sessionStateDelegate;
};

}  // namespace configurator
}  // namespace kel
