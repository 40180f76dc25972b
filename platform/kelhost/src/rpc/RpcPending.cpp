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
  const RpcLink link = messenger->GetLink();
  const std::shared_ptr<CRpcConnection>& connection = link.connection;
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

  if (wantsReply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) return RPC_SHUT_DOWN;
    // A link that ended meanwhile answers nothing more: the request is not sent.
    if (m_links.count(link.id) == 0) return RPC_NOT_CONNECTED;
    pending.connectionId = connection->Id();
    pending.linkId = link.id;
    if (pending.timeoutMs != 0) {
      pending.deadline = Clock::now() + std::chrono::milliseconds(pending.timeoutMs);
      m_deadlines.emplace(pending.deadline, correlationId);
      m_hasDeadlines.store(true);
    }
    // Only a wrapped counter can meet an old entry; the older request is forgotten.
    auto old = m_pending.find(correlationId);
    if (old != m_pending.end()) ErasePendingLocked(old);
    InsertPendingLocked(correlationId, std::move(pending));
    if (awaited) m_awaitedReplies.fetch_add(1);
  } else {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) return RPC_SHUT_DOWN;
  }

  TrafficLog("sent", wire::FrameKind::Request, correlationId, connection->Peer(), request);
  if (connection->Queue(std::move(frame), flush)) {
    if (wantsReply) NoteActivity();
    return 0;
  }

  if (!wantsReply) return RPC_NOT_CONNECTED;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_pending.find(correlationId);
  if (it == m_pending.end() || it->second.answered || it->second.linkId != link.id) {
    // The closing connection has answered it already (or is about to, through the queue): the caller gets
    // exactly that one answer.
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

  // On the RPC thread (a delegate's call) the wait runs the I/O that brings the reply.
  const bool finished = Await(slot->mutex, slot->done, Clock::now() + std::chrono::seconds(seconds),
                              [&] { return slot->finished; });
  if (!finished) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_pending.find(correlationId);
    if (it != m_pending.end() && it->second.sync == slot) {
      ErasePendingLocked(it);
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
  CTaskHold hold;  // no delivery runs while we hold it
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
  // A no-hold reply taken before the erase may still be in its delegate (on the RPC thread, so not when the
  // RPC thread itself asks).
  if (!OnRpcThread()) m_handOverDone.wait(lock, [&] { return m_handOvers == 0; });
  return dropped;
}

// Counts synchronous requests too, and answered ones that the dispatcher has not delivered yet.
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
    ErasePendingLocked(it);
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
  UnlinkPendingLocked(correlationId, pending);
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

void CRpcCore::AnswerLinkLostLocked(Link& link, const std::string& info) {
  // Taken out first: answering unlinks each request from this list.
  const std::set<uint32_t> waiting = std::move(link.unanswered);
  link.unanswered.clear();
  for (uint32_t correlationId : waiting) {
    auto it = m_pending.find(correlationId);
    if (it == m_pending.end() || it->second.answered) continue;
    ForgetDeadlineLocked(it->first, it->second);
    AnswerWithErrorLocked(it->first, it->second, RPC_CONNECTION_LOST, info);
    // An async request stays, answered, until its error reply is delivered.
    if (it->second.sync) ErasePendingLocked(it);
  }
}

// The first answer wins. Runs with m_mutex held and takes the slot mutex inside it; SendSync never
// holds the slot mutex while taking m_mutex, so the two cannot deadlock.
void CRpcCore::CompleteSync(SyncSlot& slot, uint16_t status, lynrpc::Message&& reply) {
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (slot.finished) return;
  slot.finished = true;
  slot.status = status;
  slot.reply = std::move(reply);
  slot.done.notify_all();
}

// Deadlines are sorted by time, so the loop stops at the first one still ahead: with deadlines at
// 100, 250 and 400 ms and now at 250, the first two expire and the third stays.
void CRpcCore::ExpireLocked(Clock::time_point now) {
  while (!m_deadlines.empty() && m_deadlines.begin()->first <= now) {
    const uint32_t correlationId = m_deadlines.begin()->second;
    // Removed before the lookup, so the loop moves on even when the request is gone.
    m_deadlines.erase(m_deadlines.begin());
    auto it = m_pending.find(correlationId);
    if (it == m_pending.end() || it->second.answered) continue;
    std::ostringstream info;
    info << "no reply to " << it->second.requestName << " within " << it->second.timeoutMs << " ms";
    BLL_LOG(m_log, LogLevel::Warn, info.str());
    AnswerWithErrorLocked(correlationId, it->second, RPC_TIMED_OUT, info.str());
  }
}

void CRpcCore::InsertPendingLocked(uint32_t correlationId, Pending&& pending) {
  auto link = m_links.find(pending.linkId);
  if (link != m_links.end()) link->second.unanswered.insert(correlationId);
  m_pending.emplace(correlationId, std::move(pending));
  m_pendingCount.store(m_pending.size());
}

CRpcCore::PendingMap::iterator CRpcCore::ErasePendingLocked(PendingMap::iterator it) {
  ForgetDeadlineLocked(it->first, it->second);
  if (!it->second.answered) UnlinkPendingLocked(it->first, it->second);
  auto next = m_pending.erase(it);
  m_pendingCount.store(m_pending.size());
  return next;
}

void CRpcCore::UnlinkPendingLocked(uint32_t correlationId, const Pending& pending) {
  auto link = m_links.find(pending.linkId);
  if (link != m_links.end()) link->second.unanswered.erase(correlationId);
}

void CRpcCore::ForgetDeadlineLocked(uint32_t correlationId, const Pending& pending) {
  // The set is searched by the exact pair, so a pending request's deadline must not change after
  // Transmit has stored it.
  if (pending.timeoutMs != 0) m_deadlines.erase({pending.deadline, correlationId});
}

}  // namespace framework
}  // namespace kel
