// Sending, and the table of outstanding requests: replies, error answers and deadlines.
#include <sstream>
#include <utility>
#include <vector>

#include "kelhost/Logger.h"
#include "kelhost/Messenger.h"
#include "kelhost/TaskManager.h"
#include "rpc/RpcCore.h"
#include "rpc/RpcStatus.h"

namespace kel {
namespace framework {

namespace wire = lynrpc::wire;

int CRpcCore::Transmit(Messenger* messenger, const lynrpc::Message& request, Pending&& pending,
                       bool wantsReply, bool flush, uint32_t& correlationId) {
  if (messenger == nullptr) return RPC_NOT_CONNECTED;
  std::shared_ptr<CRpcConnection> connection = messenger->GetConnection();
  if (!connection || !connection->IsOpen()) return RPC_NOT_CONNECTED;

  const bool awaited = wantsReply && !pending.sync;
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
      if (old != m_pending.end()) ErasePendingLocked(old);
      m_pending.emplace(correlationId, std::move(pending));
      if (awaited) m_awaitedReplies.fetch_add(1);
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
  ErasePendingLocked(it);
  if (awaited) m_awaitedReplies.fetch_sub(1);
  return RPC_NOT_CONNECTED;
}

int CRpcCore::SendAsync(Messenger* messenger, const lynrpc::Message& request,
                        const ResponseDelegate& delegate, void* context, uint32_t timeoutMs, bool final,
                        bool noHold) {
  Pending pending;
  pending.noHold = noHold;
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
                              "send " + request.get_request_name() + " failed: " + RpcStatusText(rc));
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
  std::unique_lock<std::mutex> lock(m_mutex);
  int dropped = 0;
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    if (!it->second.sync && it->second.delegate == delegate) {
      it = ErasePendingLocked(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  // A no-hold reply taken before the erase may still be in its delegate.
  if (!OnIoThread()) m_handOverDone.wait(lock, [&] { return m_handOvers == 0; });
  return dropped;
}

std::size_t CRpcCore::PendingCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pending.size();
}

void CRpcCore::OnReply(CRpcConnection& connection, wire::Frame&& frame) {
  std::unique_lock<std::mutex> lock(m_mutex);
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
  m_answeredReplies.fetch_add(1);
  if (it->second.noHold) {
    const ResponseDelegate delegate = it->second.delegate;
    void* const context = it->second.context;
    ErasePendingLocked(it);
    ++m_handOvers;
    lock.unlock();
    CallDelegate(delegate, RPC_OK, &frame.message, context, "reply", frame.message.get_request_name());
    lock.lock();
    if (--m_handOvers == 0) m_handOverDone.notify_all();
    return;
  }
  Delivery delivery;
  delivery.kind = DeliveryKind::Reply;
  delivery.correlationId = frame.correlationId;
  delivery.message = std::move(frame.message);
  QueueDeliveryLocked(std::move(delivery));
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
  QueueDeliveryLocked(std::move(delivery));
  m_answeredReplies.fetch_add(1);
}

void CRpcCore::AnswerConnectionLostLocked(uint64_t connectionId, const std::string& info) {
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    Pending& pending = it->second;
    if (pending.connectionId != connectionId || pending.answered) {
      ++it;
      continue;
    }
    ForgetDeadlineLocked(it->first, pending);
    AnswerWithErrorLocked(it->first, pending, RPC_CONNECTION_LOST, info);
    // An async request stays, answered, until the dispatcher delivers its error reply.
    it = pending.sync ? m_pending.erase(it) : std::next(it);
  }
}

void CRpcCore::CompleteSync(SyncSlot& slot, uint16_t status, lynrpc::Message&& reply) {
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (slot.finished) return;
  slot.finished = true;
  slot.status = status;
  slot.reply = std::move(reply);
  slot.done.notify_all();
}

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

CRpcCore::PendingMap::iterator CRpcCore::ErasePendingLocked(PendingMap::iterator it) {
  ForgetDeadlineLocked(it->first, it->second);
  return m_pending.erase(it);
}

void CRpcCore::ForgetDeadlineLocked(uint32_t correlationId, const Pending& pending) {
  if (pending.timeoutMs != 0) m_deadlines.erase({pending.deadline, correlationId});
}

}  // namespace framework
}  // namespace kel
