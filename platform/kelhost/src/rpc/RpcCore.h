#pragma once
// The RPC manager's machinery: the RPC thread, the dispatcher thread, outstanding requests, notification
// routes and the links of messengers to connections.
#include <algorithm>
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
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kelhost/RpcManager.h"
#include "kelhost/TaskManager.h"
#include "rpc/RpcConnection.h"

namespace kel {
namespace framework {

class BLLLogger;
class CConnectAttempt;

// Created once and never destroyed (a static guard stops it at exit), so connections and messengers that
// outlive the stop still find it. Lock order: task hold, then m_mutex; the core never blocks on the hold
// while it holds m_mutex, and never calls a delegate while it holds m_mutex. One file per part:
// RpcCore.cpp (the threads' start and stop, the RPC thread's loop, frame routing), RpcPending.cpp (sending,
// outstanding requests), RpcRoutes.cpp (notification routes), RpcConnect.cpp (connections and links),
// RpcDispatcher.cpp (deliveries and the dispatcher thread).
//
// Threads. The RPC thread alone runs the io_context: it reads and writes every connection and runs
// connects and deadlines; between its I/O it delivers the queued replies and notifications itself when
// it can take the task hold at once, so a reply goes from the socket to its delegate on one thread. When
// the hold is taken, it hands the queue to the dispatcher thread, which waits for the hold. One deliverer at
// a time, in queue order (arrival order per connection).
class CRpcCore {
 public:
  static CRpcCore& Get();
  // The core if anything has created it yet, else null; lets a messenger die without starting threads.
  static CRpcCore* Existing();

  // --- calls of CRpcManager, any thread (inside an I/O handler only where RpcManager.h allows) ---
  // Sending and the table of outstanding requests (RpcPending.cpp).
  // `noHold`: the reply goes to the delegate on the RPC thread's I/O (SendAsyncMessageNoHold).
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
  // Links `owner` to a connection to host:port within `timeoutSec` seconds (0 = default bound). With
  // `shared`, messengers to one endpoint ride on one connection: a live one is joined at once, else one
  // connect is made for all who ask meanwhile. Null link and `error` set on failure: "the Device Vantor at
  // HOST:PORT is not reachable: REASON" when nothing answered there, else "cannot connect to the Device
  // Vantor at HOST:PORT: REASON". An endpoint found unreachable is not tried again for
  // VantorRetryAfterSec(): such a connect fails at once with the same text and `remembered` set, so that
  // many devices of one absent Vantor do not each wait out their time-out. A connect that succeeds forgets
  // it. Blocks the caller (which has released its hold); refused inside an I/O handler of the RPC thread.
  // `ownerName` names the owner in log lines and error replies.
  RpcLink Connect(Messenger* owner, const std::string& ownerName, const std::string& host, uint16_t port,
                  uint32_t timeoutSec, bool shared, std::string& error, bool& remembered);
  // Detaches the owner's link: its outstanding requests are answered with `why`; a connection no link uses
  // any more is closed.
  void Disconnect(const RpcLink& link, const std::string& why);
  // The owner is going away: drops its notification routes.
  void ForgetMessenger(Messenger* owner);

  // --- calls of CRpcConnection, on the RPC thread ---
  // A reply goes to its waiter or the delivery queue, a notification to the queue once per matching route.
  void OnFrame(CRpcConnection& connection, lynrpc::wire::Frame&& frame);
  // Logs the end at once for every link on it (Info when the host closed it, Warn when the Vantor went
  // away, Error for bad input) and answers the requests still waiting on it.
  void OnClosed(CRpcConnection& connection, const std::string& reason, CloseCause cause);
  BLLLogger* Log() const { return m_log; }
  boost::asio::io_context& Io() { return m_io; }
  // Any thread, under the connection's outbox lock: the RPC thread, if it is watching its sockets now,
  // takes over writing the connection's outbox; false when the caller must write it.
  bool TakeWrite(std::shared_ptr<CRpcConnection> connection);

  // --- waits that the RPC thread may have to serve itself ---
  // True on the RPC thread outside its I/O handlers: there, a wait for I/O must run the I/O itself.
  static bool CanPump();
  // True inside an I/O handler of the RPC thread, where nothing may wait for I/O.
  static bool InIoHandler();
  // Waits until `done()` (called with `mutex` held) or `deadline`, with the task hold released; `cv` is
  // notified under `mutex` by whoever makes `done()` true. On the RPC thread the wait runs the I/O instead
  // of sleeping. Returns done().
  template <typename Done>
  bool Await(std::mutex& mutex, std::condition_variable& cv, std::chrono::steady_clock::time_point deadline,
             Done done);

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
    uint64_t linkId = 0;
    ResponseDelegate delegate;
    void* context = nullptr;
    std::string requestName;
    uint32_t timeoutMs = 0;  // 0 = no deadline
    Clock::time_point deadline;
    bool answered = false;           // an error answer is queued; no reply can take it any more
    bool noHold = false;             // the reply is handed over on the RPC thread's I/O
    std::shared_ptr<SyncSlot> sync;  // set for SendSyncMessage: answered on the RPC thread's I/O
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

  // One messenger's use of a connection, from its connect to its disconnect or the connection's end.
  struct Link {
    std::shared_ptr<CRpcConnection> connection;
    Messenger* owner = nullptr;
    std::string ownerText;          // "host (address:port)", as log lines and error replies name it
    std::set<uint32_t> unanswered;  // its requests that wait for a reply
  };

  struct ConnectionEntry {
    std::weak_ptr<CRpcConnection> connection;
    std::string sharedEndpoint;  // the endpoint it serves for every messenger there; empty: one owner's
    std::unordered_set<uint64_t> links;
  };

  // A connect to a shared endpoint under way, which later askers wait for instead of making their own.
  struct SharedConnect {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::shared_ptr<CRpcConnection> connection;  // null on failure
    std::string error;
  };

  // An endpoint whose last connect reached nothing, until it may be tried again.
  struct Unreachable {
    std::string error;
    Clock::time_point retryAfter;
  };

  using PendingMap = std::map<uint32_t, Pending>;
  enum class Deliverer { None, RpcThread, Dispatcher };

  // Lifecycle, the RPC thread and the traffic log (RpcCore.cpp).
  void RpcLoop();
  // One turn of the io_context, marked as I/O for InIoHandler: runs ready handlers without waiting
  // (`wait` false), or waits until one ran or `until` passed.
  std::size_t RunIo(bool wait, Clock::time_point until);
  // The RPC thread: the earliest deadline, after answering those that passed.
  Clock::time_point ExpireDue();
  // Whether the RPC thread should watch its sockets busily rather than sleep: a reply is awaited and
  // something happened a moment ago, so the reply is likely on its way.
  bool ShouldSpin(Clock::time_point now) const;
  // A request that awaits a reply went out: a sleeping RPC thread wakes to watch for it.
  void NoteActivity();
  // The RPC thread: writes the outboxes it took over.
  void WriteTaken();
  // Runs the I/O on the RPC thread until `done()` or `deadline`.
  template <typename Done>
  bool Pump(std::mutex& mutex, Clock::time_point deadline, Done done);
  uint32_t NextCorrelationId();
  void TrafficLog(const char* direction, lynrpc::wire::FrameKind kind, uint32_t correlationId,
                  const std::string& peer, const lynrpc::Message& message);
  bool OnRpcThread() const;

  // Outstanding requests (RpcPending.cpp). Inserts a pending request and writes the frame; the common part
  // of every send. Returns 0 or a status; on non-zero the pending entry is gone again.
  int Transmit(Messenger* messenger, const lynrpc::Message& request, Pending&& pending, bool wantsReply,
               bool flush, uint32_t& correlationId);
  // RPC thread: hands a reply to its sync waiter or no-hold delegate, or queues it for delivery.
  void OnReply(CRpcConnection& connection, lynrpc::wire::Frame&& frame);
  // Under m_mutex: answers a pending request with an error reply (through the queue or its waiter).
  void AnswerWithErrorLocked(uint32_t correlationId, Pending& pending, uint16_t status,
                             const std::string& info);
  // Under m_mutex: answers every request still waiting on that link with `info`.
  void AnswerLinkLostLocked(Link& link, const std::string& info);
  void CompleteSync(SyncSlot& slot, uint16_t status, lynrpc::Message&& reply);
  // Under m_mutex: answers the requests whose deadline has passed.
  void ExpireLocked(Clock::time_point now);
  // Under m_mutex: the table's one way in and one way out, which keep the links' lists and the count.
  void InsertPendingLocked(uint32_t correlationId, Pending&& pending);
  PendingMap::iterator ErasePendingLocked(PendingMap::iterator it);
  // Under m_mutex: the request no longer waits on its link (answered or gone).
  void UnlinkPendingLocked(uint32_t correlationId, const Pending& pending);
  void ForgetDeadlineLocked(uint32_t correlationId, const Pending& pending);

  // Notification routes (RpcRoutes.cpp). Under m_mutex: installs a route under a free id and returns it.
  int AddRouteLocked(Route&& route);
  void EraseRouteLocked(std::map<int, Route>::iterator it);
  // Sends a subscription request; with `awaitReply`, a reply that says no makes it RPC_REFUSED.
  int Subscribe(Messenger* messenger, const lynrpc::Message& request, bool awaitReply);
  // RPC thread: queues a notification once per route it matches.
  void OnNotification(CRpcConnection& connection, lynrpc::wire::Frame&& frame);
  // Under m_mutex: the routes of the messengers linked over that connection that take a notification now
  // (rate policy applied), in registration order.
  std::vector<int> TakeRoutesLocked(uint64_t connectionId, uint32_t notifierId, const std::string& name);

  // Connections and links (RpcConnect.cpp).
  // Opens a connection (the caller has checked the unreachable memory); null with `error` on failure.
  std::shared_ptr<CRpcConnection> Open(const std::string& host, uint16_t port, uint32_t seconds,
                                       const std::string& sharedEndpoint, std::string& error);
  // Registers the connected socket of an attempt; null when stopping.
  std::shared_ptr<CRpcConnection> AddConnection(CConnectAttempt& attempt, const std::string& sharedEndpoint,
                                                std::string& error);
  // Links the owner to an open connection; an empty link when it closed meanwhile or the core stops.
  RpcLink AttachLink(Messenger* owner, const std::string& ownerName,
                     const std::shared_ptr<CRpcConnection>& connection, std::string& error);
  // Under m_mutex: removes a link from every table; the caller has answered its requests.
  void EraseLinkLocked(std::unordered_map<uint64_t, Link>::iterator it);
  // Under m_mutex: the live shared connection of an endpoint, or null.
  std::shared_ptr<CRpcConnection> SharedConnectionLocked(const std::string& endpoint);

  // Deliveries (RpcDispatcher.cpp). The RPC thread: delivers the queue while the hold can be had at once.
  // Returns whether deliveries wait for the hold (then `delivered` says whether any went out first).
  bool DrainDeliveries(bool& delivered);
  // The RPC thread: leaves the queue to the dispatcher thread, which waits for the hold.
  void HandToDispatcher();
  void DispatchLoop();
  // With the hold held: looks the request or route up and calls its delegate.
  void Deliver(Delivery& delivery);
  // Calls a delegate; what it throws is logged ("delegate of reply NAME threw: ...") and goes no further.
  void CallDelegate(const ResponseDelegate& delegate, uint16_t status, lynrpc::Message* message,
                    void* context, const char* kind, const std::string& name);
  // Under m_mutex, any thread: the one way into the delivery queue.
  void QueueDeliveryLocked(Delivery&& delivery);

  BLLLogger* m_log;
  boost::asio::io_context m_io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_work;
  std::thread m_rpcThread;
  std::thread m_dispatchThread;
  std::atomic<std::thread::id> m_rpcThreadId;
  std::atomic<std::thread::id> m_dispatchThreadId;

  mutable std::mutex m_mutex;  // everything below, up to the atomics
  std::condition_variable m_dispatchWake;
  bool m_stopping = false;
  PendingMap m_pending;
  std::set<std::pair<Clock::time_point, uint32_t>> m_deadlines;
  std::deque<Delivery> m_queue;
  Deliverer m_deliverer = Deliverer::None;
  std::map<int, Route> m_routes;
  std::unordered_multimap<uint32_t, int> m_routesByNotifier;
  std::unordered_multimap<Messenger*, int> m_routesByMessenger;
  int m_nextRouteId = 1;
  std::unordered_map<uint64_t, ConnectionEntry> m_connections;
  std::unordered_map<uint64_t, Link> m_links;
  std::unordered_map<Messenger*, uint64_t> m_linkOfMessenger;
  std::map<std::string, uint64_t> m_sharedConnections;  // endpoint -> connection id
  std::map<std::string, std::shared_ptr<SharedConnect>> m_sharedConnects;
  std::map<std::string, Unreachable> m_unreachable;  // by "host:port", as connects name it
  int m_handOvers = 0;  // no-hold replies being handed to their delegates on the RPC thread
  std::condition_variable m_handOverDone;
  uint64_t m_nextConnectionId = 1;
  uint64_t m_nextLinkId = 1;

  std::atomic<uint32_t> m_nextCorrelationId{0};
  std::atomic<uint64_t> m_droppedNotifications{0};
  // Asynchronous requests that wait for a delegate call, and those whose reply or error reply was queued.
  std::atomic<uint64_t> m_awaitedReplies{0};
  std::atomic<uint64_t> m_answeredReplies{0};
  // For the RPC thread's watch without taking m_mutex: entries of m_pending, deliveries queued, whether a
  // deadline is set, the last send or arrival, and whether it sleeps.
  std::atomic<std::size_t> m_pendingCount{0};
  std::atomic<std::size_t> m_queued{0};
  std::atomic<bool> m_hasDeadlines{false};
  std::atomic<int64_t> m_lastActivityNs{0};
  std::atomic<bool> m_rpcSleeping{false};
  std::atomic<bool> m_rpcWatching{false};  // in the loop's I/O part: a taken write goes out within a moment
  std::mutex m_takenMutex;                 // the two below
  std::vector<std::shared_ptr<CRpcConnection>> m_taken;
  std::atomic<bool> m_writesTaken{false};
  std::once_flag m_shutdownOnce;
};

template <typename Done>
bool CRpcCore::Pump(std::mutex& mutex, Clock::time_point deadline, Done done) {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (done()) return true;
    }
    // Writes taken over from senders go out here too: the awaited request may be among them.
    WriteTaken();
    const Clock::time_point next = ExpireDue();
    const Clock::time_point now = Clock::now();
    if (now >= deadline || m_io.stopped()) break;
    RunIo(true, std::min(deadline, next));
  }
  std::lock_guard<std::mutex> lock(mutex);
  return done();
}

template <typename Done>
bool CRpcCore::Await(std::mutex& mutex, std::condition_variable& cv, Clock::time_point deadline, Done done) {
  CCtmReverseLock unhold;
  if (CanPump()) return Pump(mutex, deadline, done);
  std::unique_lock<std::mutex> lock(mutex);
  return cv.wait_until(lock, deadline, done);
}

}  // namespace framework
}  // namespace kel
