// The dispatcher thread: runs reply and notification delegates one at a time and expires deadlines.
#include <exception>
#include <utility>

#include "kelhost/Logger.h"
#include "kelhost/TaskManager.h"
#include "rpc/RpcCore.h"

namespace kel {
namespace framework {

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
      if (it->second.timeoutMs != 0) m_deadlines.erase({it->second.deadline, it->first});
      m_pending.erase(it);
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
  m_dispatchWake.notify_one();
}

}  // namespace framework
}  // namespace kel
