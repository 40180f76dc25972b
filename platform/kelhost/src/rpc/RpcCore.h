#pragma once
// The RPC manager's machinery: I/O thread, dispatcher thread, outstanding requests and notification routes.
#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kelhost/RpcManager.h"
#include "rpc/RpcConnection.h"

namespace kel {
namespace framework {

class BLLLogger;
class CConnectAttempt;

// Created once and never destroyed (a static guard stops it at exit), so connections and messengers that
// outlive the stop still find it. Lock order: task hold, then m_mutex; the core never takes the hold while
// it holds m_mutex, and never calls a delegate while it holds m_mutex. One file per part: RpcCore.cpp (the
// threads' start and stop, frame routing), RpcPending.cpp (sending, outstanding requests), RpcRoutes.cpp
// (notification routes), RpcConnect.cpp (connections), RpcDispatcher.cpp (the dispatcher thread).
class CRpcCore {
 public:
  static CRpcCore& Get();
  // The core if anything has created it yet, else null; lets a messenger die without starting threads.
  static CRpcCore* Existing();

  // --- calls of CRpcManager, any thread but the I/O thread ---
  // Sending and the table of outstanding requests (RpcPending.cpp).
  // `noHold`: the reply goes to the delegate on the I/O thread (SendAsyncMessageNoHold).
  int SendAsync(Messenger* messenger, const lynrpc::Message& request, const ResponseDelegate& delegate,
                void* context, uint32_t timeoutMs, bool final, bool noHold);
  int SendSync(Messenger* messenger, const lynrpc::Message& request, lynrpc::Message& reply,
               uint32_t timeoutSec);
  int DropPending(const ResponseDelegate& delegate);
  // Notification routes (RpcRoutes.cpp).
  int Register(Messenger* messenger, const lynrpc::Message& request, const std::string& name,
               const NotifyDelegate& delegate, void* context, int& id, const NotificationRatePolicy& policy,
               bool awaitReply);
  int Deregister(Messenger* messenger, const lynrpc::Message* request, int id);
  uint32_t DefaultTimeoutSec() const;
  std::size_t PendingCount() const;
  uint64_t DroppedNotifications() const { return m_droppedNotifications.load(); }
  uint64_t AwaitedReplies() const { return m_awaitedReplies.load(); }
  uint64_t AnsweredReplies() const { return m_answeredReplies.load(); }

  // --- calls of Messenger (RpcConnect.cpp) ---
  // Opens a connection to host:port within `timeoutSec` seconds (0 = default bound). Null and `error` set
  // on failure: "the Device Vantor at HOST:PORT is not reachable: REASON" when nothing answered there, else
  // "cannot connect to the Device Vantor at HOST:PORT: REASON". An endpoint found unreachable is not tried
  // again for VantorRetryAfterSec(): such a connect fails at once with the same text and `remembered` set,
  // so that many devices of one absent Vantor do not each wait out their time-out. A connect that succeeds
  // forgets it. Blocks the caller (which has released its hold); refused on the I/O thread.
  // `ownerName` names the owner in log lines and error replies.
  std::shared_ptr<CRpcConnection> Connect(Messenger* owner, const std::string& ownerName,
                                          const std::string& host, uint16_t port, uint32_t timeoutSec,
                                          std::string& error, bool& remembered);
  // Detaches the owner from its connection and closes it; outstanding requests are answered.
  void Disconnect(Messenger* owner, const std::shared_ptr<CRpcConnection>& connection,
                  const std::string& why);
  // The owner is going away: drops its notification routes.
  void ForgetMessenger(Messenger* owner);

  // --- calls of CRpcConnection, on the I/O thread ---
  // A reply goes to its waiter or the dispatcher, a notification to the dispatcher once per matching route.
  void OnFrame(CRpcConnection& connection, lynrpc::wire::Frame&& frame);
  // Logs the end at once (Info when the host closed it, Warn when the Vantor went away, Error for bad
  // input) and answers the requests still waiting on it.
  void OnClosed(CRpcConnection& connection, const std::string& reason, CloseCause cause);
  BLLLogger* Log() const { return m_log; }
  boost::asio::io_context& Io() { return m_io; }

  // Stops both threads, closes every connection, fails sync waiters; deliveries end. Idempotent.
  void Shutdown();

 private:
  CRpcCore();
  ~CRpcCore() = delete;

  using Clock = std::chrono::steady_clock;

  struct SyncSlot {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    uint16_t status = RPC_OK;
    lynrpc::Message reply;
  };

  struct Pending {
    uint64_t connectionId = 0;
    ResponseDelegate delegate;
    void* context = nullptr;
    std::string requestName;
    uint32_t timeoutMs = 0;  // 0 = no deadline
    Clock::time_point deadline;
    bool answered = false;           // an error answer is queued; no reply can take it any more
    bool noHold = false;             // the reply is handed over on the I/O thread
    std::shared_ptr<SyncSlot> sync;  // set for SendSyncMessage: answered by the I/O thread
  };

  struct Route {
    Messenger* messenger = nullptr;
    std::string name;
    uint32_t notifierId = 0;
    NotifyDelegate delegate;
    void* context = nullptr;
    NotificationRatePolicy policy;
    bool delivered = false;
    Clock::time_point lastDelivery;
  };

  enum class DeliveryKind { Reply, Notification };
  struct Delivery {
    DeliveryKind kind;
    uint32_t correlationId = 0;  // Reply
    int routeId = 0;             // Notification
    uint16_t status = RPC_OK;
    lynrpc::Message message;
  };

  struct ConnectionEntry {
    std::weak_ptr<CRpcConnection> connection;
    Messenger* owner = nullptr;
    std::string ownerText;
  };

  // An endpoint whose last connect reached nothing, until it may be tried again.
  struct Unreachable {
    std::string error;
    Clock::time_point retryAfter;
  };

  using PendingMap = std::map<uint32_t, Pending>;

  // Lifecycle and traffic log (RpcCore.cpp).
  void IoLoop();
  uint32_t NextCorrelationId();
  void TrafficLog(const char* direction, lynrpc::wire::FrameKind kind, uint32_t correlationId,
                  const std::string& peer, const lynrpc::Message& message);
  bool OnIoThread() const { return std::this_thread::get_id() == m_ioThreadId.load(); }
  bool OnDispatcherThread() const { return std::this_thread::get_id() == m_dispatchThreadId.load(); }

  // Outstanding requests (RpcPending.cpp). Inserts a pending request and writes the frame; the common part
  // of every send. Returns 0 or a status; on non-zero the pending entry is gone again.
  int Transmit(Messenger* messenger, const lynrpc::Message& request, Pending&& pending, bool wantsReply,
               bool flush, uint32_t& correlationId);
  // I/O thread: hands a reply to its sync waiter or no-hold delegate, or queues it for the dispatcher.
  void OnReply(CRpcConnection& connection, lynrpc::wire::Frame&& frame);
  // Under m_mutex: answers a pending request with an error reply (through the dispatcher or its waiter).
  void AnswerWithErrorLocked(uint32_t correlationId, Pending& pending, uint16_t status,
                             const std::string& info);
  // Under m_mutex: answers every request still waiting on that connection.
  void AnswerConnectionLostLocked(uint64_t connectionId, const std::string& info);
  void CompleteSync(SyncSlot& slot, uint16_t status, lynrpc::Message&& reply);
  // Under m_mutex: answers the requests whose deadline has passed.
  void ExpireLocked(Clock::time_point now);
  // Under m_mutex: removes a request and its deadline; returns the next entry.
  PendingMap::iterator ErasePendingLocked(PendingMap::iterator it);
  void ForgetDeadlineLocked(uint32_t correlationId, const Pending& pending);

  // Notification routes (RpcRoutes.cpp). Under m_mutex: installs a route under a free id and returns it.
  int AddRouteLocked(Route&& route);
  // Sends a subscription request; with `awaitReply`, a reply that says no makes it RPC_REFUSED.
  int Subscribe(Messenger* messenger, const lynrpc::Message& request, bool awaitReply);
  // I/O thread: queues a notification once per route it matches.
  void OnNotification(CRpcConnection& connection, lynrpc::wire::Frame&& frame);
  // Under m_mutex: the routes of that connection's owner that take a notification now (rate policy applied).
  std::vector<int> TakeRoutesLocked(uint64_t connectionId, uint32_t notifierId, const std::string& name);

  // Connections (RpcConnect.cpp). Registers the connected socket of an attempt; null when stopping.
  std::shared_ptr<CRpcConnection> AddConnection(Messenger* owner, const std::string& ownerName,
                                                CConnectAttempt& attempt, std::string& error);

  // The dispatcher thread (RpcDispatcher.cpp): runs deliveries in queue order and expires deadlines.
  void DispatchLoop();
  void Deliver(Delivery& delivery);
  // Calls a delegate; what it throws is logged ("delegate of reply NAME threw: ...") and goes no further.
  void CallDelegate(const ResponseDelegate& delegate, uint16_t status, lynrpc::Message* message,
                    void* context, const char* kind, const std::string& name);
  // Under m_mutex, any thread: the one way into the dispatcher's queue.
  void QueueDeliveryLocked(Delivery&& delivery);

  BLLLogger* m_log;
  boost::asio::io_context m_io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_work;
  std::thread m_ioThread;
  std::thread m_dispatchThread;
  std::atomic<std::thread::id> m_ioThreadId;
  std::atomic<std::thread::id> m_dispatchThreadId;

  mutable std::mutex m_mutex;  // everything below
  std::condition_variable m_dispatchWake;
  bool m_stopping = false;
  PendingMap m_pending;
  std::set<std::pair<Clock::time_point, uint32_t>> m_deadlines;
  std::deque<Delivery> m_queue;
  std::map<int, Route> m_routes;
  int m_nextRouteId = 1;
  std::map<uint64_t, ConnectionEntry> m_connections;
  std::map<std::string, Unreachable> m_unreachable;  // by "host:port", as connects name it
  int m_handOvers = 0;  // no-hold replies being handed to their delegates on the I/O thread
  std::condition_variable m_handOverDone;
  uint64_t m_nextConnectionId = 1;

  std::atomic<uint32_t> m_nextCorrelationId{0};
  std::atomic<uint64_t> m_droppedNotifications{0};
  // Asynchronous requests that wait for a delegate call, and those whose reply or error reply was queued.
  std::atomic<uint64_t> m_awaitedReplies{0};
  std::atomic<uint64_t> m_answeredReplies{0};
  std::once_flag m_shutdownOnce;
};

}  // namespace framework
}  // namespace kel
