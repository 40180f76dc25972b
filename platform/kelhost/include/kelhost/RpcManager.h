#pragma once
// The host's RPC manager: carries lynrpc messages between messengers and their Device Vantors.
//
// Threads. One RPC thread reads and writes every connection and calls reply and notification delegates, one
// at a time, in the order the frames arrived on each connection, holding the task hold (CTaskHold) for each
// call; when a task keeps the hold, a dispatcher thread takes the deliveries over and waits for it, so the
// I/O goes on. Replies of SendSyncMessage are handed to the waiting caller as they are read, never queued,
// so a delegate may call SendSyncMessage or Messenger::Connect (on the RPC thread the wait runs the I/O
// itself; further deliveries wait until the delegate returns, at most its time-out). A delegate must not
// wait for another delivery (such as the reply of a SendAsyncMessage it made itself): that wait can only end
// by its own time-out.
#include <cstdint>
#include <memory>
#include <string>

#include "kelhost/Delegate.h"
#include "kelhost/NotificationRatePolicy.h"
#include "lynrpc/lynrpc.h"

namespace kel {
namespace framework {

class Messenger;

// Status handed to delegates and returned by the send calls. 0 is a reply from the Device Vantor; every
// other value comes with an error reply made by the manager (`Return` false, `ErrNo` "UNKNOWN_ERROR",
// `ErrorInfo` saying what happened).
enum RpcStatus : uint16_t {
  RPC_OK = 0,
  RPC_NOT_CONNECTED = 1,    // the messenger has no open connection; nothing was sent
  RPC_SEND_FAILED = 2,      // the frame could not be encoded or queued
  RPC_CONNECTION_LOST = 3,  // the connection closed before the reply came
  RPC_TIMED_OUT = 4,        // no reply within the time-out
  RPC_SHUT_DOWN = 5,        // the manager is stopping (process exit)
  RPC_BAD_REQUEST = 6,      // the request lacks what the call needs (e.g. asyncNotifierId)
  RPC_REFUSED = 7           // the Device Vantor answered a subscription request with an error
};

// What an RpcStatus means, in the words of the manager's error replies.
const char* RpcStatusText(int status);

// Reply and notification delegates: (status, message, context). The message is owned by the manager and
// valid only during the call. A default-constructed (null) delegate means no reply is awaited.
using ResponseDelegate = Delegate<void(uint16_t, lynrpc::Message*, void*)>;
using NotifyDelegate = ResponseDelegate;

// Process-wide singleton; every member is thread-safe. Created on first use; stopped at process exit
// (threads joined, nothing delivered after that; later calls fail with RPC_SHUT_DOWN). Messengers may
// outlive it: their calls then fail cleanly.
class CRpcManager {
 public:
  static CRpcManager& Instance();

  CRpcManager(const CRpcManager&) = delete;
  CRpcManager& operator=(const CRpcManager&) = delete;

  // Sends `request` (copied; the caller may destroy it at once) on the messenger's connection. Returns 0
  // when the frame is on its way, else an RpcStatus and the delegate is never called. After 0 a non-null
  // delegate is called exactly once, under the hold: with the reply, or with an error reply when the
  // connection is lost, the time-out passes or the manager stops (unless DropPendingResponses forgot the
  // request first). A write that fails later on the socket closes the connection, which answers the request.
  //   timeoutMs: 0 = no time-out of the manager's own (the caller bounds its wait and drops the request);
  //              otherwise the delegate gets RPC_TIMED_OUT when no reply came within that many ms.
  //   final:     true = the request ends the caller's batch and is written at once together with any
  //              batched before it; false = more follow right away, so the frame is held back and goes out
  //              with the next final message on the same messenger (not later than that).
  int SendAsyncMessage(Messenger* messenger, const lynrpc::Message& request, ResponseDelegate delegate,
                       void* context, uint32_t timeoutMs = 0, bool final = true);

  // As SendAsyncMessage, for a delegate that touches nothing of the model (it records the reply and wakes its
  // own waiter): the Device Vantor's reply is handed to it as the RPC thread reads it, without the task hold
  // and outside the order of deliveries. Such a delegate must be quick, must not block and must not call
  // the manager. The manager's error replies still come as deliveries, under the hold. Exactly once and
  // DropPendingResponses hold as for SendAsyncMessage (a drop waits for a hand-over under way).
  int SendAsyncMessageNoHold(Messenger* messenger, const lynrpc::Message& request, ResponseDelegate delegate,
                             void* context, uint32_t timeoutMs = 0, bool final = true);

  // Sends `request` and waits for its reply with the calling thread's task hold released. `timeoutSec` 0
  // takes the default bound (system configuration "DeviceConfigurator.rpcDefaultTimeoutSec", 180 s).
  // Returns 0 with the reply in `reply`; otherwise an RpcStatus, and `reply` holds the manager's error reply.
  int SendSyncMessage(Messenger* messenger, const lynrpc::Message& request, lynrpc::Message& reply,
                      uint32_t timeoutSec = 0);

  // Forgets every outstanding request sent with that delegate, so it receives nothing afterwards, not even
  // a reply already queued for delivery. Other delegates' requests are untouched. Takes the task hold
  // briefly, so no delivery to the delegate is running when it returns (unless that delivery itself
  // released the hold), and waits for a hand-over of SendAsyncMessageNoHold under way. Returns how many
  // requests were forgotten.
  int DropPendingResponses(const ResponseDelegate& delegate);

  // Routes notifications named `name` that arrive on the messenger's connection and carry the request's
  // `asyncNotifierId` (uint32, group 1) to `delegate` with `context`, then sends `request`. With `awaitReply`
  // the call waits (hold released, default bound) for the Device Vantor's answer to the subscription and
  // fails when none comes or it reports an error (`Return` false or an `ErrNo` other than "NONE");
  // otherwise it returns once the request is on its way. Returns the registration id (> 0, also in `id`),
  // or a negative RpcStatus on failure, when no route stays behind.
  int RegisterForNotification(
      Messenger* messenger, const lynrpc::Message& request, const std::string& name, NotifyDelegate delegate,
      void* context, int& id,
      const NotificationRatePolicy& policy = NotificationRatePolicy::GetDefaultPolicy(),
      bool awaitReply = true);

  // Drops registration `id` (if it is that messenger's) and sends `request`, no reply awaited. Returns 0 when
  // the request went out, also for an id with no route (a stop after a refused registration still tells the
  // Device Vantor). Like DropPendingResponses, nothing reaches the route's delegate once it returns.
  int DeregisterForNotification(Messenger* messenger, const lynrpc::Message& request, int id);
  // Drops registration `id` only. Returns 0 when it existed (for that messenger).
  int DeregisterForNotification(Messenger* messenger, int id);

  // Default bound of waits given 0, in seconds.
  uint32_t GetDefaultTimeoutSec() const;

  // Counters for tests and the shell's report.
  std::size_t PendingCount() const;
  uint64_t DroppedNotificationCount() const;
  // Since the start: asynchronous requests sent with a delegate, and how many of them were answered (a
  // reply, or the manager's error reply). Both only grow; a caller takes differences. For progress lines.
  uint64_t AwaitedReplyCount() const;
  uint64_t AnsweredReplyCount() const;

 private:
  CRpcManager();
  ~CRpcManager();
  friend class CRpcCore;
};

// The error reply the manager hands out when it answers a request itself.
lynrpc::Message MakeRpcErrorReply(const std::string& requestName, const std::string& errorInfo);

}  // namespace framework
}  // namespace kel
