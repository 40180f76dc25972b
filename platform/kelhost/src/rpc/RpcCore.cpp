/*
 * Runs the process-wide RPC core: one thread drives the socket I/O and a second runs the dispatch
 * loop. Get creates the core on first use, OnFrame sorts incoming frames into replies and
 * notifications, and Shutdown stops everything once. Pending requests, routes, the queue and the
 * connection table are shared state under m_mutex. Shutdown must set m_stopping before it stops
 * the threads, so that no new connection slips in behind it.
 */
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
      m_work(boost::asio::make_work_guard(m_io)) {
  m_ioThread = std::thread([this] { IoLoop(); });
  m_dispatchThread = std::thread([this] { DispatchLoop(); });
}

void CRpcCore::IoLoop() {
  m_ioThreadId.store(std::this_thread::get_id());
  // An exception from a handler leaves run(), which may simply be called again to go on with the
  // remaining handlers. A normal return means the context was stopped or has no work left, and
  // ends the thread.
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
      for (auto& pending : m_pending) {
        // Synchronous callers are blocked until they get a result, so they are completed before
        // the table is cleared; entries without a sync part are just dropped.
        if (pending.second.sync) {
          CompleteSync(*pending.second.sync, RPC_SHUT_DOWN,
                       MakeRpcErrorReply(pending.second.requestName, RpcStatusText(RPC_SHUT_DOWN)));
        }
      }
      m_pending.clear();
      m_deadlines.clear();
      m_routes.clear();
      for (auto& entry : m_connections) {
        // The table does not keep connections alive, so only those still in use are collected for
        // closing.
        if (auto c = entry.second.connection.lock()) connections.push_back(std::move(c));
      }
      m_connections.clear();
      m_dispatchWake.notify_all();
    }
    m_work.reset();
    // Makes run() return without waiting for outstanding operations; resetting the guard alone
    // would leave pending reads holding it.
    m_io.stop();
    if (m_ioThread.joinable()) {
      // A thread cannot join itself, so it is detached if Shutdown was called from one of its own
      // handlers.
      if (OnIoThread()) {
        m_ioThread.detach();
      } else {
        m_ioThread.join();
      }
    }
    // By now the I/O thread has been joined or is the one running this, so no handler uses the
    // sockets at the same time.
    for (auto& c : connections) c->CloseNow();
    if (m_dispatchThread.joinable()) {
      if (OnDispatcherThread()) {
        m_dispatchThread.detach();
      } else {
        // Joining with the hold kept would deadlock if the dispatcher needs it to finish its
        // current delivery.
        CCtmReverseLock unhold;  // a delivery may be waiting for the hold we have
        m_dispatchThread.join();
      }
    }
  });
}

}  // namespace framework
}  // namespace kel
