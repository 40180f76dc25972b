// Deliveries: the RPC thread runs reply and notification delegates itself while it can take the task hold
// at once; otherwise the dispatcher thread waits for the hold and runs them. One deliverer at a time.
#include <exception>
#include <utility>

#include "kelhost/Logger.h"
#include "kelhost/TaskManager.h"
#include "rpc/RpcCore.h"

namespace kel {
namespace framework {

bool CRpcCore::DrainDeliveries(bool& delivered) {
  delivered = false;
  if (m_queued.load() == 0) return false;
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_queue.empty() || m_deliverer != Deliverer::None || m_stopping) return false;
  m_deliverer = Deliverer::RpcThread;
  bool heldOut = false;
  while (!m_queue.empty() && !m_stopping) {
    lock.unlock();
    // Waiting here for a task that has the hold would stop every connection's I/O.
    const bool held = CTaskManager::Instance().TryLock();
    lock.lock();
    if (!held) {
      heldOut = true;
      break;
    }
    if (m_queue.empty() || m_stopping) {
      lock.unlock();
      CTaskManager::Instance().Unlock();
      lock.lock();
      break;
    }
    Delivery delivery = std::move(m_queue.front());
    m_queue.pop_front();
    m_queued.store(m_queue.size());
    lock.unlock();
    Deliver(delivery);
    CTaskManager::Instance().Unlock();
    delivered = true;
    WriteTaken();  // a sender's burst does not wait for the whole queue
    lock.lock();
  }
  m_deliverer = Deliverer::None;
  return heldOut && !m_queue.empty();
}

void CRpcCore::HandToDispatcher() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_queue.empty() || m_deliverer != Deliverer::None) return;
  m_deliverer = Deliverer::Dispatcher;
  m_dispatchWake.notify_one();
}

void CRpcCore::DispatchLoop() {
  m_dispatchThreadId.store(std::this_thread::get_id());
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_stopping) {
    if (m_deliverer != Deliverer::Dispatcher) {
      m_dispatchWake.wait(lock);
      continue;
    }
    if (m_queue.empty()) {
      m_deliverer = Deliverer::None;  // the RPC thread delivers again
      continue;
    }
    Delivery delivery = std::move(m_queue.front());
    m_queue.pop_front();
    m_queued.store(m_queue.size());
    lock.unlock();
    {
      CTaskHold hold;
      Deliver(delivery);
    }
    lock.lock();
  }
}

void CRpcCore::Deliver(Delivery& delivery) {
  ResponseDelegate delegate;
  void* context = nullptr;
  const char* kind = "";
  std::string name;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) return;
    if (delivery.kind == DeliveryKind::Reply) {
      // Looked up only now, under the hold: DropPendingResponses may have forgotten it meanwhile.
      auto it = m_pending.find(delivery.correlationId);
      if (it == m_pending.end() || it->second.sync) return;
      delegate = it->second.delegate;
      context = it->second.context;
      kind = "reply";
      name = it->second.requestName;
      ErasePendingLocked(it);
    } else {
      auto it = m_routes.find(delivery.routeId);
      if (it == m_routes.end()) return;
      delegate = it->second.delegate;
      context = it->second.context;
      kind = "notification";
      name = it->second.name;
    }
  }
  CallDelegate(delegate, delivery.status, &delivery.message, context, kind, name);
}

void CRpcCore::CallDelegate(const ResponseDelegate& delegate, uint16_t status, lynrpc::Message* message,
                            void* context, const char* kind, const std::string& name) {
  try {
    delegate(status, message, context);
  } catch (const std::exception& e) {
    BLL_LOG(m_log, LogLevel::Error, "delegate of " << kind << ' ' << name << " threw: " << e.what());
  } catch (...) {
    BLL_LOG(m_log, LogLevel::Error, "delegate of " << kind << ' ' << name << " threw an unknown exception");
  }
}

void CRpcCore::QueueDeliveryLocked(Delivery&& delivery) {
  m_queue.push_back(std::move(delivery));
  m_queued.store(m_queue.size());
  // The RPC thread drains what it queued itself; what another thread queues (an error answer of a
  // disconnect, say) goes to the dispatcher unless someone delivers already.
  if (!OnRpcThread() && m_deliverer == Deliverer::None) {
    m_deliverer = Deliverer::Dispatcher;
    m_dispatchWake.notify_one();
  }
}

}  // namespace framework
}  // namespace kel
