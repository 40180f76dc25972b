#include "rpc/RpcCore.h"

#include <sstream>
#include <utility>
#include <vector>

#include "kelhost/Logger.h"
#include "kelhost/TaskManager.h"
#include "rpc/RpcSettings.h"
#include "rpc/RpcStatus.h"

namespace kel {
namespace framework {

namespace wire = lynrpc::wire;

namespace {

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

// Stops the core when static objects are destroyed at exit, before the threads would outlive main.
struct ShutdownAtExit {
  CRpcCore* core;
  ~ShutdownAtExit() { core->Shutdown(); }
};

std::atomic<CRpcCore*> g_core{nullptr};

// How long the RPC thread watches its sockets busily after a request went out or a frame came in, while a
// reply is awaited: a peer on this host answers within it, and waking a sleeping thread costs as much as
// the round trip itself. A slower peer costs the thread this much time per request, no more.
constexpr std::chrono::microseconds kSpinWindow{250};
// How long queued deliveries wait for a busy hold on the RPC thread before the dispatcher thread takes them.
constexpr std::chrono::milliseconds kHeldOutWindow{2};

thread_local bool t_onRpcThread = false;
thread_local int t_ioDepth = 0;  // I/O calls of the RPC thread on this thread's stack

}  // namespace

const char* RpcStatusText(int status) {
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

// Builds a failure reply locally, with Return set to false and the reason in ErrorInfo, so a
// waiting caller gets a message even when the peer sent none.
lynrpc::Message MakeRpcErrorReply(const std::string& requestName, const std::string& errorInfo) {
  lynrpc::Message reply;
  reply.set_msg_type(0);
  reply.set_request_name(requestName);
  reply.add_member(kRpcMemberGroup, "Return", false);
  reply.add_member(kRpcMemberGroup, "ErrNo", std::string("UNKNOWN_ERROR"));
  reply.add_member(kRpcMemberGroup, "ErrorInfo", errorInfo);
  return reply;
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

// Null until Get has run for the first time; it does not create the core.
CRpcCore* CRpcCore::Existing() { return g_core.load(); }

CRpcCore::CRpcCore()
    : m_log(BLLLoggerFactory::GetInstance()->GetLogger("host.rpc")),
      m_io(1),  // the RPC thread alone runs it
      m_work(boost::asio::make_work_guard(m_io)) {
  m_rpcThread = std::thread([this] { RpcLoop(); });
  m_dispatchThread = std::thread([this] { DispatchLoop(); });
}

bool CRpcCore::CanPump() { return t_onRpcThread && t_ioDepth == 0; }

bool CRpcCore::InIoHandler() { return t_ioDepth > 0; }

bool CRpcCore::OnRpcThread() const { return t_onRpcThread; }

std::size_t CRpcCore::RunIo(bool wait, Clock::time_point until) {
  ++t_ioDepth;
  std::size_t ran = 0;
  try {
    ran = !wait                               ? m_io.poll()
          : until == Clock::time_point::max() ? m_io.run_one()
                                              : m_io.run_one_until(until);
  } catch (const std::exception& e) {
    BLL_LOG(m_log, LogLevel::Error, "RPC I/O handler failed: " << e.what());
    ran = 1;
  }
  --t_ioDepth;
  return ran;
}

CRpcCore::Clock::time_point CRpcCore::ExpireDue() {
  if (!m_hasDeadlines.load()) return Clock::time_point::max();
  std::lock_guard<std::mutex> lock(m_mutex);
  const Clock::time_point now = Clock::now();
  if (!m_deadlines.empty() && m_deadlines.begin()->first <= now) ExpireLocked(now);
  if (!m_deadlines.empty()) return m_deadlines.begin()->first;
  m_hasDeadlines.store(false);
  return Clock::time_point::max();
}

bool CRpcCore::ShouldSpin(Clock::time_point now) const {
  if (m_pendingCount.load() == 0) return false;
  const int64_t since = now.time_since_epoch().count() - m_lastActivityNs.load();
  return since < std::chrono::duration_cast<Clock::duration>(kSpinWindow).count();
}

void CRpcCore::NoteActivity() {
  m_lastActivityNs.store(Clock::now().time_since_epoch().count());
  // A sleeping RPC thread is woken now, while the request travels, so it watches when the reply comes.
  if (!t_onRpcThread && m_rpcSleeping.exchange(false)) boost::asio::post(m_io, [] {});
}

bool CRpcCore::TakeWrite(std::shared_ptr<CRpcConnection> connection) {
  if (t_onRpcThread || !m_rpcWatching.load()) return false;
  {
    std::lock_guard<std::mutex> lock(m_takenMutex);
    m_taken.push_back(std::move(connection));
    m_writesTaken.store(true);
  }
  // It stopped watching meanwhile (to deliver or to sleep): a sleeping one is woken for the write.
  if (!m_rpcWatching.load() && m_rpcSleeping.exchange(false)) boost::asio::post(m_io, [] {});
  return true;
}

void CRpcCore::WriteTaken() {
  if (!m_writesTaken.exchange(false)) return;
  std::vector<std::shared_ptr<CRpcConnection>> taken;
  {
    std::lock_guard<std::mutex> lock(m_takenMutex);
    taken.swap(m_taken);
  }
  ++t_ioDepth;
  for (auto& connection : taken) connection->WriteQueued();
  --t_ioDepth;
}

void CRpcCore::RpcLoop() {
  t_onRpcThread = true;
  m_rpcThreadId.store(std::this_thread::get_id());
  Clock::time_point heldOutSince;  // since when queued deliveries wait for the hold without progress
  bool heldOut = false;
  while (!m_io.stopped()) {
    m_rpcWatching.store(false);
    bool delivered = false;
    const bool waiting = DrainDeliveries(delivered);
    if (!waiting || delivered || !heldOut) heldOutSince = Clock::now();
    heldOut = waiting;
    m_rpcWatching.store(true);
    WriteTaken();
    if (RunIo(false, Clock::time_point()) != 0) continue;
    const Clock::time_point next = ExpireDue();
    const Clock::time_point now = Clock::now();
    if (heldOut) {
      // A task that gives the hold up between its sends lets the deliveries in soon; one that keeps it
      // longer is waited for by the dispatcher, so that the I/O goes on.
      if (now - heldOutSince < kHeldOutWindow) {
        std::this_thread::yield();
        continue;
      }
      HandToDispatcher();
      heldOut = false;
    }
    if (ShouldSpin(now)) {
      std::this_thread::yield();  // a loaded machine still runs the peer that is to answer
      continue;
    }
    m_rpcWatching.store(false);
    m_rpcSleeping.store(true);
    // Checked again after saying so: a send in between either shows here or wakes the wait below.
    if (ShouldSpin(Clock::now()) || m_queued.load() != 0 || m_writesTaken.load()) {
      m_rpcSleeping.store(false);
      continue;
    }
    RunIo(true, next);
    m_rpcSleeping.store(false);
  }
  m_rpcWatching.store(false);
}

uint32_t CRpcCore::NextCorrelationId() {
  uint32_t id = m_nextCorrelationId.fetch_add(1) + 1;
  // The counter wraps: at 0xFFFFFFFF the sum overflows to 0, so a second step is taken, which
  // yields 1.
  if (id == 0) id = m_nextCorrelationId.fetch_add(1) + 1;  // 0 marks notifications
  return id;
}

uint32_t CRpcCore::DefaultTimeoutSec() const { return RpcDefaultTimeoutSec(); }

void CRpcCore::TrafficLog(const char* direction, wire::FrameKind kind, uint32_t correlationId,
                          const std::string& peer, const lynrpc::Message& message) {
  // Tested first because turning a message into text is costly and happens for every frame.
  if (m_log == nullptr || !m_log->IsEnabledFor(LogLevel::Debug)) return;
  std::ostringstream line;
  line << direction << ' ' << KindName(kind);
  if (kind != wire::FrameKind::Notification) line << " #" << correlationId;
  // The first letter of the direction picks the preposition: "received" gives "from", a word
  // starting with "s" gives "to".
  line << (direction[0] == 's' ? " to " : " from ") << peer << ": " << lynrpc::to_log_string(message, true);
  m_log->Debug(line.str(), __FILE__, __LINE__);
}

void CRpcCore::OnFrame(CRpcConnection& connection, wire::Frame&& frame) {
  m_lastActivityNs.store(Clock::now().time_since_epoch().count());
  TrafficLog("received", frame.kind, frame.correlationId, connection.Peer(), frame.message);
  switch (frame.kind) {
    case wire::FrameKind::Reply:
      OnReply(connection, std::move(frame));
      return;
    case wire::FrameKind::Notification:
      OnNotification(connection, std::move(frame));
      return;
    case wire::FrameKind::Request:
      BLL_LOG(m_log, LogLevel::Warn,
              "ignored request " << frame.message.get_request_name() << " from " << connection.Peer()
                                 << ": the host serves no requests");
      return;
  }
}

void CRpcCore::Shutdown() {
  std::call_once(m_shutdownOnce, [this] {
    std::vector<std::shared_ptr<CRpcConnection>> connections;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stopping = true;
      m_queue.clear();
      m_queued.store(0);
      for (auto& pending : m_pending) {
        if (pending.second.sync) {
          CompleteSync(*pending.second.sync, RPC_SHUT_DOWN,
                       MakeRpcErrorReply(pending.second.requestName, RpcStatusText(RPC_SHUT_DOWN)));
        }
      }
      m_pending.clear();
      m_pendingCount.store(0);
      m_deadlines.clear();
      m_hasDeadlines.store(false);
      m_routes.clear();
      m_routesByNotifier.clear();
      m_routesByMessenger.clear();
      for (auto& entry : m_connections) {
        if (auto c = entry.second.connection.lock()) connections.push_back(std::move(c));
      }
      m_connections.clear();
      m_links.clear();
      m_linkOfMessenger.clear();
      m_sharedConnections.clear();
      m_dispatchWake.notify_all();
    }
    m_work.reset();
    m_io.stop();
    // Either thread may be waiting for the hold we have.
    CCtmReverseLock unhold;
    for (std::thread* thread : {&m_rpcThread, &m_dispatchThread}) {
      if (!thread->joinable()) continue;
      if (thread->get_id() == std::this_thread::get_id()) {
        thread->detach();
      } else {
        thread->join();
      }
      if (thread == &m_rpcThread) {
        for (auto& c : connections) c->CloseNow();
      }
    }
  });
}

}  // namespace framework
}  // namespace kel
