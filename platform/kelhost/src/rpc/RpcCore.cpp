#include "rpc/RpcCore.h"

#include <climits>
#include <sstream>
#include <utility>
#include <vector>

#include "kelhost/Logger.h"
#include "kelhost/Messenger.h"
#include "kelhost/TaskManager.h"
#include "rpc/RpcSettings.h"

namespace kel {
namespace framework {

namespace wire = lynrpc::wire;
using boost::asio::ip::tcp;

namespace {

constexpr uint32_t kMemberGroup = 1;

const char* KindName(wire::FrameKind kind) {
  switch (kind) {
    case wire::FrameKind::Request:
      return "Request";
    case wire::FrameKind::Reply:
      return "Reply";
    case wire::FrameKind::Notification:
      return "Notification";
  }
  return "Frame";
}

const char* StatusText(int status) {
  switch (status) {
    case RPC_NOT_CONNECTED:
      return "the messenger is not connected";
    case RPC_SEND_FAILED:
      return "the request could not be sent";
    case RPC_CONNECTION_LOST:
      return "the connection was lost";
    case RPC_TIMED_OUT:
      return "no reply within the time-out";
    case RPC_SHUT_DOWN:
      return "the RPC manager is stopped";
    case RPC_BAD_REQUEST:
      return "the request is not valid for this call";
    case RPC_REFUSED:
      return "the Device Vantor refused the request";
    default:
      return "failed";
  }
}

// A subscription answer that says no.
bool ReplyReportsError(const lynrpc::Message& reply, std::string& why) {
  if (const lynrpc::Tm_value* ret = reply.find(kMemberGroup, "Return")) {
    if (ret->type() == lynrpc::TMV_BOOL && !ret->as_bool()) {
      why = "Return false";
    }
  }
  if (const lynrpc::Tm_value* err = reply.find(kMemberGroup, "ErrNo")) {
    if (err->type() == lynrpc::TMV_STRING && err->as_string() != "NONE") {
      why = "ErrNo " + err->as_string();
    }
  }
  if (why.empty()) return false;
  if (const lynrpc::Tm_value* info = reply.find(kMemberGroup, "ErrorInfo")) {
    if (info->type() == lynrpc::TMV_STRING && !info->as_string().empty()) why += ": " + info->as_string();
  }
  return true;
}

// Stops the core when static objects are destroyed at exit, before the threads would outlive main.
struct ShutdownAtExit {
  CRpcCore* core;
  ~ShutdownAtExit() { core->Shutdown(); }
};

}  // namespace

const char* RpcStatusText(int status) { return StatusText(status); }

lynrpc::Message MakeRpcErrorReply(const std::string& requestName, const std::string& errorInfo) {
  lynrpc::Message reply;
  reply.set_msg_type(0);
  reply.set_request_name(requestName);
  reply.add_member(kMemberGroup, "Return", false);
  reply.add_member(kMemberGroup, "ErrNo", std::string("UNKNOWN_ERROR"));
  reply.add_member(kMemberGroup, "ErrorInfo", errorInfo);
  return reply;
}

namespace {
std::atomic<CRpcCore*> g_core{nullptr};
}

CRpcCore& CRpcCore::Get() {
  // The hold and the loggers are never destroyed; touching them first keeps them usable during Shutdown.
  static CRpcCore* core = [] {
    CTaskManager::Instance();
    BLLLoggerFactory::GetInstance();
    CRpcCore* created = new CRpcCore();
    g_core.store(created);
    return created;
  }();
  static ShutdownAtExit guard{core};
  return *core;
}

CRpcCore* CRpcCore::Existing() { return g_core.load(); }

CRpcCore::CRpcCore()
    : m_log(BLLLoggerFactory::GetInstance()->GetLogger("host.rpc")),
      m_work(boost::asio::make_work_guard(m_io)) {
  m_ioThread = std::thread([this] { IoLoop(); });
  m_dispatchThread = std::thread([this] { DispatchLoop(); });
}

void CRpcCore::IoLoop() {
  m_ioThreadId.store(std::this_thread::get_id());
  for (;;) {
    try {
      m_io.run();
      return;
    } catch (const std::exception& e) {
      BLL_LOG(m_log, LogLevel::Error, "RPC I/O handler failed: " << e.what());
    }
  }
}

uint32_t CRpcCore::NextCorrelationId() {
  uint32_t id = m_nextCorrelationId.fetch_add(1) + 1;
  if (id == 0) id = m_nextCorrelationId.fetch_add(1) + 1;  // 0 marks notifications
  return id;
}

uint32_t CRpcCore::DefaultTimeoutSec() const { return RpcDefaultTimeoutSec(); }

std::size_t CRpcCore::PendingCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pending.size();
}

void CRpcCore::TrafficLog(const char* direction, wire::FrameKind kind, uint32_t correlationId,
                          const std::string& peer, const lynrpc::Message& message) {
  if (m_log == nullptr || !m_log->IsEnabledFor(LogLevel::Debug)) return;
  std::ostringstream line;
  line << direction << ' ' << KindName(kind);
  if (kind != wire::FrameKind::Notification) line << " #" << correlationId;
  line << (direction[0] == 's' ? " to " : " from ") << peer << ": " << lynrpc::to_log_string(message, true);
  m_log->Debug(line.str(), __FILE__, __LINE__);
}

// ---------------------------------------------------------------------------------------------------------
// Sending

int CRpcCore::Transmit(Messenger* messenger, const lynrpc::Message& request, Pending&& pending,
                       bool wantsReply, bool flush, uint32_t& correlationId) {
  if (messenger == nullptr) return RPC_NOT_CONNECTED;
  std::shared_ptr<CRpcConnection> connection = messenger->GetConnection();
  if (!connection || !connection->IsOpen()) return RPC_NOT_CONNECTED;

  correlationId = NextCorrelationId();
  std::vector<uint8_t> frame;
  try {
    frame = wire::encode_frame(wire::FrameKind::Request, correlationId, request);
  } catch (const std::exception& e) {
    BLL_LOG(
        m_log, LogLevel::Error,
        "cannot encode " << request.get_request_name() << " for " << connection->Peer() << ": " << e.what());
    return RPC_SEND_FAILED;
  }

  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) return RPC_SHUT_DOWN;
    if (wantsReply) {
      pending.connectionId = connection->Id();
      if (pending.timeoutMs != 0) {
        pending.deadline = Clock::now() + std::chrono::milliseconds(pending.timeoutMs);
        m_deadlines.emplace(pending.deadline, correlationId);
        m_dispatchWake.notify_one();
      }
      // Only a wrapped counter can meet an old entry; the older request is forgotten.
      auto old = m_pending.find(correlationId);
      if (old != m_pending.end()) {
        if (old->second.timeoutMs != 0) m_deadlines.erase({old->second.deadline, correlationId});
        m_pending.erase(old);
      }
      m_pending.emplace(correlationId, std::move(pending));
    }
  }

  TrafficLog("sent", wire::FrameKind::Request, correlationId, connection->Peer(), request);
  if (connection->Queue(std::move(frame), flush)) return 0;

  if (!wantsReply) return RPC_NOT_CONNECTED;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_pending.find(correlationId);
  if (it == m_pending.end() || it->second.answered || it->second.connectionId != connection->Id()) {
    // The closing connection has answered it already (or is about to, through the dispatcher): the caller
    // gets exactly that one answer.
    return 0;
  }
  if (it->second.timeoutMs != 0) m_deadlines.erase({it->second.deadline, correlationId});
  m_pending.erase(it);
  return RPC_NOT_CONNECTED;
}

int CRpcCore::SendAsync(Messenger* messenger, const lynrpc::Message& request,
                        const ResponseDelegate& delegate, void* context, uint32_t timeoutMs, bool final) {
  Pending pending;
  pending.delegate = delegate;
  pending.context = context;
  pending.requestName = request.get_request_name();
  pending.timeoutMs = timeoutMs;
  uint32_t correlationId = 0;
  return Transmit(messenger, request, std::move(pending), !delegate.IsEmpty(), final, correlationId);
}

int CRpcCore::SendSync(Messenger* messenger, const lynrpc::Message& request, lynrpc::Message& reply,
                       uint32_t timeoutSec) {
  const uint32_t seconds = timeoutSec != 0 ? timeoutSec : DefaultTimeoutSec();
  auto slot = std::make_shared<SyncSlot>();
  Pending pending;
  pending.requestName = request.get_request_name();
  pending.sync = slot;
  uint32_t correlationId = 0;
  int rc = Transmit(messenger, request, std::move(pending), true, true, correlationId);
  if (rc != 0) {
    reply = MakeRpcErrorReply(request.get_request_name(),
                              "send " + request.get_request_name() + " failed: " + StatusText(rc));
    return rc;
  }

  bool finished = false;
  {
    CCtmReverseLock unhold;
    std::unique_lock<std::mutex> lock(slot->mutex);
    finished = slot->done.wait_for(lock, std::chrono::seconds(seconds), [&] { return slot->finished; });
  }
  if (!finished) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_pending.find(correlationId);
    if (it != m_pending.end() && it->second.sync == slot) {
      m_pending.erase(it);
      std::ostringstream info;
      info << "no reply to " << request.get_request_name() << " within " << seconds << " s";
      BLL_LOG(m_log, LogLevel::Warn, info.str());
      reply = MakeRpcErrorReply(request.get_request_name(), info.str());
      return RPC_TIMED_OUT;
    }
    // Answered between the time-out and the lock: the slot is complete.
  }
  std::lock_guard<std::mutex> lock(slot->mutex);
  reply = std::move(slot->reply);
  return slot->status;
}

int CRpcCore::DropPending(const ResponseDelegate& delegate) {
  if (delegate.IsEmpty()) return 0;
  CTaskHold hold;  // no delivery of the dispatcher runs while we hold it
  std::lock_guard<std::mutex> lock(m_mutex);
  int dropped = 0;
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    if (!it->second.sync && it->second.delegate == delegate) {
      if (it->second.timeoutMs != 0) m_deadlines.erase({it->second.deadline, it->first});
      it = m_pending.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  return dropped;
}

// ---------------------------------------------------------------------------------------------------------
// Notifications

int CRpcCore::Register(Messenger* messenger, const lynrpc::Message& request, const std::string& name,
                       const NotifyDelegate& delegate, void* context, int& id,
                       const NotificationRatePolicy& policy, bool awaitReply) {
  id = -static_cast<int>(RPC_BAD_REQUEST);
  const lynrpc::Tm_value* notifier = request.find(kMemberGroup, "asyncNotifierId");
  if (notifier == nullptr || notifier->type() != lynrpc::TMV_UINT32 || delegate.IsEmpty() ||
      messenger == nullptr) {
    BLL_LOG(m_log, LogLevel::Error,
            "cannot register for " << name << ": " << request.get_request_name()
                                   << (delegate.IsEmpty() ? " has no delegate"
                                                          : " needs a uint32 asyncNotifierId in group 1"));
    return id;
  }
  if (messenger->GetConnection() == nullptr || !messenger->GetConnection()->IsOpen()) {
    id = -static_cast<int>(RPC_NOT_CONNECTED);
    return id;
  }

  int routeId = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) {
      id = -static_cast<int>(RPC_SHUT_DOWN);
      return id;
    }
    do {
      routeId = m_nextRouteId;
      m_nextRouteId = m_nextRouteId == INT_MAX ? 1 : m_nextRouteId + 1;
    } while (m_routes.count(routeId) != 0);
    Route route;
    route.messenger = messenger;
    route.name = name;
    route.notifierId = notifier->as_uint32();
    route.delegate = delegate;
    route.context = context;
    route.policy = policy;
    m_routes.emplace(routeId, std::move(route));
  }

  // The route exists before the request leaves, so no early notification is lost.
  int rc = 0;
  if (awaitReply) {
    lynrpc::Message reply;
    rc = SendSync(messenger, request, reply, 0);
    std::string why;
    if (rc == 0 && ReplyReportsError(reply, why)) {
      BLL_LOG(m_log, LogLevel::Warn, request.get_request_name() << " refused by the Device Vantor: " << why);
      rc = RPC_REFUSED;
    }
  } else {
    rc = SendAsync(messenger, request, ResponseDelegate(), nullptr, 0, true);
  }
  if (rc != 0) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes.erase(routeId);
    id = -rc;
    return id;
  }
  id = routeId;
  return id;
}

int CRpcCore::Deregister(Messenger* messenger, const lynrpc::Message* request, int id) {
  bool existed = false;
  {
    CTaskHold hold;  // as DropPending: no delivery to the route is running once this returns
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_routes.find(id);
    if (it != m_routes.end() && it->second.messenger == messenger) {
      m_routes.erase(it);
      existed = true;
    }
  }
  if (request != nullptr) return SendAsync(messenger, *request, ResponseDelegate(), nullptr, 0, true);
  return existed ? 0 : RPC_BAD_REQUEST;
}

// ---------------------------------------------------------------------------------------------------------
// Connections

std::shared_ptr<CRpcConnection> CRpcCore::Connect(Messenger* owner, const std::string& ownerName,
                                                  const std::string& host, uint16_t port, uint32_t timeoutSec,
                                                  std::string& error) {
  if (OnIoThread()) {
    error = "cannot connect from the RPC I/O thread";
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) {
      error = StatusText(RPC_SHUT_DOWN);
      return nullptr;
    }
  }
  const uint32_t seconds = timeoutSec != 0 ? timeoutSec : DefaultTimeoutSec();

  // Everything but the wait runs on the I/O thread; `finished` keeps a late timer from closing a socket
  // that has just connected.
  struct Attempt {
    explicit Attempt(boost::asio::io_context& io) : socket(io), resolver(io), timer(io) {}
    tcp::socket socket;
    tcp::resolver resolver;
    boost::asio::steady_timer timer;
    bool finished = false;  // I/O thread
    bool timedOut = false;  // I/O thread
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::string error;
    std::string peer;
  };
  auto attempt = std::make_shared<Attempt>(m_io);
  auto finish = [](const std::shared_ptr<Attempt>& a, const std::string& err, const std::string& peer) {
    if (a->finished) return;
    a->finished = true;
    a->timer.cancel();
    std::lock_guard<std::mutex> lock(a->mutex);
    a->done = true;
    a->error = err;
    a->peer = peer;
    a->cv.notify_all();
  };
  boost::asio::post(m_io, [attempt, host, port, seconds, finish] {
    attempt->timer.expires_after(std::chrono::seconds(seconds));
    attempt->timer.async_wait([attempt, seconds, finish](const boost::system::error_code& ec) {
      if (ec || attempt->finished) return;
      attempt->timedOut = true;
      attempt->resolver.cancel();
      boost::system::error_code ignored;
      attempt->socket.close(ignored);
      finish(attempt, "timed out after " + std::to_string(seconds) + " s", std::string());
    });
    attempt->resolver.async_resolve(
        host, std::to_string(port),
        [attempt, finish](const boost::system::error_code& ec, const tcp::resolver::results_type& results) {
          if (attempt->finished) return;
          if (ec) {
            finish(attempt, "cannot resolve: " + ec.message(), std::string());
            return;
          }
          boost::asio::async_connect(
              attempt->socket, results,
              [attempt, finish](const boost::system::error_code& cec, const tcp::endpoint& endpoint) {
                if (attempt->finished) return;
                if (cec) {
                  finish(attempt, cec.message(), std::string());
                  return;
                }
                boost::system::error_code ignored;
                attempt->socket.set_option(tcp::no_delay(true), ignored);
                std::ostringstream peer;
                if (endpoint.address().is_v6()) {
                  peer << '[' << endpoint.address().to_string() << "]:" << endpoint.port();
                } else {
                  peer << endpoint.address().to_string() << ':' << endpoint.port();
                }
                finish(attempt, std::string(), peer.str());
              });
        });
  });

  bool done = false;
  {
    CCtmReverseLock unhold;
    std::unique_lock<std::mutex> lock(attempt->mutex);
    // The I/O thread's timer ends the attempt; the margin only guards against a stopped I/O thread.
    done = attempt->cv.wait_for(lock, std::chrono::seconds(seconds) + std::chrono::seconds(5),
                                [&] { return attempt->done; });
  }
  if (!done) {
    error = "timed out after " + std::to_string(seconds) + " s";
    return nullptr;
  }
  if (!attempt->error.empty()) {
    error = attempt->error;
    return nullptr;
  }

  std::shared_ptr<CRpcConnection> connection;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) {
      error = StatusText(RPC_SHUT_DOWN);
      boost::system::error_code ignored;
      attempt->socket.close(ignored);
      return nullptr;
    }
    const uint64_t id = m_nextConnectionId++;
    connection = std::make_shared<CRpcConnection>(*this, std::move(attempt->socket), id, attempt->peer);
    ConnectionEntry entry;
    entry.connection = connection;
    entry.owner = owner;
    entry.ownerText = ownerName + " (" + attempt->peer + ")";
    m_connections.emplace(id, std::move(entry));
  }
  BLL_LOG(m_log, LogLevel::Info, "connected to " << ownerName << " (" << connection->Peer() << ")");
  connection->Start();
  return connection;
}

void CRpcCore::Disconnect(Messenger* owner, const std::shared_ptr<CRpcConnection>& connection,
                          const std::string& why) {
  (void)owner;
  if (connection) connection->Close(why);
}

void CRpcCore::ForgetMessenger(Messenger* owner) {
  CTaskHold hold;
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_routes.begin(); it != m_routes.end();) {
    it = it->second.messenger == owner ? m_routes.erase(it) : std::next(it);
  }
  for (auto& entry : m_connections) {
    if (entry.second.owner == owner) entry.second.owner = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------------------
// The I/O thread's side

void CRpcCore::OnFrame(CRpcConnection& connection, wire::Frame&& frame) {
  TrafficLog("received", frame.kind, frame.correlationId, connection.Peer(), frame.message);
  switch (frame.kind) {
    case wire::FrameKind::Reply: {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto it = m_pending.find(frame.correlationId);
      if (it == m_pending.end() || it->second.answered || it->second.connectionId != connection.Id()) {
        BLL_LOG(m_log, LogLevel::Debug,
                "reply #" << frame.correlationId << " (" << frame.message.get_request_name() << ") from "
                          << connection.Peer() << " has no waiting request; dropped");
        return;
      }
      if (it->second.sync) {
        std::shared_ptr<SyncSlot> slot = it->second.sync;
        m_pending.erase(it);
        CompleteSync(*slot, RPC_OK, std::move(frame.message));
        return;
      }
      Delivery delivery;
      delivery.kind = DeliveryKind::Reply;
      delivery.correlationId = frame.correlationId;
      delivery.message = std::move(frame.message);
      m_queue.push_back(std::move(delivery));
      m_dispatchWake.notify_one();
      return;
    }
    case wire::FrameKind::Notification: {
      const lynrpc::Tm_value* notifier = frame.message.find(kMemberGroup, "asyncNotifierId");
      const bool hasId = notifier != nullptr && notifier->type() == lynrpc::TMV_UINT32;
      const uint32_t notifierId = hasId ? notifier->as_uint32() : 0;
      std::vector<int> targets;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto entry = m_connections.find(connection.Id());
        Messenger* owner = entry != m_connections.end() ? entry->second.owner : nullptr;
        const Clock::time_point now = Clock::now();
        for (auto& route : m_routes) {
          Route& r = route.second;
          if (!hasId || owner == nullptr || r.messenger != owner || r.notifierId != notifierId ||
              r.name != frame.message.get_request_name()) {
            continue;
          }
          const uint32_t minMs = r.policy.GetMinIntervalMs();
          if (minMs != 0 && r.delivered && now - r.lastDelivery < std::chrono::milliseconds(minMs)) {
            m_droppedNotifications.fetch_add(1);
            continue;
          }
          r.delivered = true;
          r.lastDelivery = now;
          targets.push_back(route.first);
        }
        for (std::size_t i = 0; i < targets.size(); ++i) {
          Delivery delivery;
          delivery.kind = DeliveryKind::Notification;
          delivery.routeId = targets[i];
          delivery.message = i + 1 == targets.size() ? std::move(frame.message) : frame.message;
          m_queue.push_back(std::move(delivery));
        }
        if (!targets.empty()) m_dispatchWake.notify_one();
      }
      if (targets.empty()) {
        BLL_LOG(m_log, LogLevel::Debug,
                "notification " << frame.message.get_request_name() << " (asyncNotifierId "
                                << (hasId ? std::to_string(notifierId) : std::string("missing")) << ") from "
                                << connection.Peer() << " has no registration; dropped");
      }
      return;
    }
    case wire::FrameKind::Request:
      BLL_LOG(m_log, LogLevel::Warn,
              "ignored request " << frame.message.get_request_name() << " from " << connection.Peer()
                                 << ": the host serves no requests");
      return;
  }
}

void CRpcCore::OnClosed(CRpcConnection& connection, const std::string& reason, bool isError) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::string ownerText = connection.Peer();
  auto entry = m_connections.find(connection.Id());
  if (entry != m_connections.end()) {
    ownerText = entry->second.ownerText;
    m_connections.erase(entry);
  }
  if (isError) {
    BLL_LOG(m_log, LogLevel::Error, "closed the connection to " << ownerText << ": " << reason);
  } else {
    BLL_LOG(m_log, LogLevel::Info, "connection to " << ownerText << " closed: " << reason);
  }
  const std::string info = "connection to " + ownerText + " was lost: " + reason;
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    Pending& pending = it->second;
    if (pending.connectionId != connection.Id() || pending.answered) {
      ++it;
      continue;
    }
    if (pending.timeoutMs != 0) m_deadlines.erase({pending.deadline, it->first});
    AnswerWithErrorLocked(it->first, pending, RPC_CONNECTION_LOST, info);
    it = pending.sync ? m_pending.erase(it) : std::next(it);
  }
}

void CRpcCore::AnswerWithErrorLocked(uint32_t correlationId, Pending& pending, uint16_t status,
                                     const std::string& info) {
  lynrpc::Message reply = MakeRpcErrorReply(pending.requestName, info);
  if (pending.sync) {
    CompleteSync(*pending.sync, status, std::move(reply));
    return;
  }
  pending.answered = true;
  Delivery delivery;
  delivery.kind = DeliveryKind::Reply;
  delivery.correlationId = correlationId;
  delivery.status = status;
  delivery.message = std::move(reply);
  m_queue.push_back(std::move(delivery));
  m_dispatchWake.notify_one();
}

void CRpcCore::CompleteSync(SyncSlot& slot, uint16_t status, lynrpc::Message&& reply) {
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (slot.finished) return;
  slot.finished = true;
  slot.status = status;
  slot.reply = std::move(reply);
  slot.done.notify_all();
}

// ---------------------------------------------------------------------------------------------------------
// The dispatcher

void CRpcCore::ExpireLocked(Clock::time_point now) {
  while (!m_deadlines.empty() && m_deadlines.begin()->first <= now) {
    const uint32_t correlationId = m_deadlines.begin()->second;
    m_deadlines.erase(m_deadlines.begin());
    auto it = m_pending.find(correlationId);
    if (it == m_pending.end() || it->second.answered) continue;
    std::ostringstream info;
    info << "no reply to " << it->second.requestName << " within " << it->second.timeoutMs << " ms";
    BLL_LOG(m_log, LogLevel::Warn, info.str());
    AnswerWithErrorLocked(correlationId, it->second, RPC_TIMED_OUT, info.str());
  }
}

void CRpcCore::DispatchLoop() {
  m_dispatchThreadId.store(std::this_thread::get_id());
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_stopping) {
    if (!m_queue.empty()) {
      Delivery delivery = std::move(m_queue.front());
      m_queue.pop_front();
      lock.unlock();
      Deliver(delivery);
      lock.lock();
      continue;
    }
    if (m_deadlines.empty()) {
      m_dispatchWake.wait(lock);
      continue;
    }
    const Clock::time_point first = m_deadlines.begin()->first;
    if (first <= Clock::now()) {
      ExpireLocked(Clock::now());
    } else {
      m_dispatchWake.wait_until(lock, first);
    }
  }
}

void CRpcCore::Deliver(Delivery& delivery) {
  CTaskHold hold;
  ResponseDelegate delegate;
  void* context = nullptr;
  std::string what;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) return;
    if (delivery.kind == DeliveryKind::Reply) {
      // Looked up only now, under the hold: DropPendingResponses may have forgotten it meanwhile.
      auto it = m_pending.find(delivery.correlationId);
      if (it == m_pending.end() || it->second.sync) return;
      delegate = it->second.delegate;
      context = it->second.context;
      what = "reply " + it->second.requestName;
      if (it->second.timeoutMs != 0) m_deadlines.erase({it->second.deadline, it->first});
      m_pending.erase(it);
    } else {
      auto it = m_routes.find(delivery.routeId);
      if (it == m_routes.end()) return;
      delegate = it->second.delegate;
      context = it->second.context;
      what = "notification " + it->second.name;
    }
  }
  try {
    delegate(delivery.status, &delivery.message, context);
  } catch (const std::exception& e) {
    BLL_LOG(m_log, LogLevel::Error, "delegate of " << what << " threw: " << e.what());
  } catch (...) {
    BLL_LOG(m_log, LogLevel::Error, "delegate of " << what << " threw an unknown exception");
  }
}

// ---------------------------------------------------------------------------------------------------------

void CRpcCore::Shutdown() {
  std::call_once(m_shutdownOnce, [this] {
    std::vector<std::shared_ptr<CRpcConnection>> connections;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stopping = true;
      m_queue.clear();
      for (auto& pending : m_pending) {
        if (pending.second.sync) {
          CompleteSync(*pending.second.sync, RPC_SHUT_DOWN,
                       MakeRpcErrorReply(pending.second.requestName, StatusText(RPC_SHUT_DOWN)));
        }
      }
      m_pending.clear();
      m_deadlines.clear();
      m_routes.clear();
      for (auto& entry : m_connections) {
        if (auto c = entry.second.connection.lock()) connections.push_back(std::move(c));
      }
      m_connections.clear();
      m_dispatchWake.notify_all();
    }
    m_work.reset();
    m_io.stop();
    if (m_ioThread.joinable()) {
      if (OnIoThread()) {
        m_ioThread.detach();
      } else {
        m_ioThread.join();
      }
    }
    for (auto& c : connections) c->CloseNow();
    if (m_dispatchThread.joinable()) {
      if (OnDispatcherThread()) {
        m_dispatchThread.detach();
      } else {
        CCtmReverseLock unhold;  // a delivery may be waiting for the hold we have
        m_dispatchThread.join();
      }
    }
  });
}

}  // namespace framework
}  // namespace kel
