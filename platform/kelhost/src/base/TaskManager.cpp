#include "kelhost/TaskManager.h"

#include <chrono>

#include "kelhost/Exceptions.h"

namespace kel {
namespace framework {

CTaskManager& CTaskManager::Instance() {
  // Never destroyed: threads and static objects may still release the hold during exit.
  static CTaskManager* instance = new CTaskManager();
  return *instance;
}

void CTaskManager::Lock() { Reacquire(1); }

bool CTaskManager::TryLock() {
  const std::thread::id self = std::this_thread::get_id();
  const std::thread::id seen = m_owner.load(std::memory_order_relaxed);
  if (seen != std::thread::id() && seen != self) return false;  // without touching the lock its owner uses
  std::lock_guard<std::mutex> guard(m_mutex);
  if (m_owner == self) {
    ++m_depth;
    return true;
  }
  if (m_owner != std::thread::id()) return false;
  m_owner = self;
  m_depth = 1;
  ++m_acquisitions;
  m_acquired.notify_all();
  return true;
}

void CTaskManager::Unlock() {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (m_owner != std::this_thread::get_id() || m_depth <= 0) {
    throw CKelLogicError("CTaskManager::Unlock: the calling thread does not hold the task hold");
  }
  if (--m_depth == 0) {
    m_owner = std::thread::id();
    m_freed.notify_one();
  }
}

bool CTaskManager::IsHeldByCurrentThread() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_owner == std::this_thread::get_id();
}

int CTaskManager::HoldDepth() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_owner == std::this_thread::get_id() ? m_depth : 0;
}

int CTaskManager::WaiterCount() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_waiters;
}

// The result is meant for Reacquire: at depth 3 this returns 3, and Reacquire(3) restores it. A
// thread without the hold gets 0, which Reacquire ignores.
int CTaskManager::ReleaseAll() {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (m_owner != std::this_thread::get_id()) return 0;
  const int depth = m_depth;
  m_depth = 0;
  m_owner = std::thread::id();
  m_freed.notify_one();
  return depth;
}

void CTaskManager::Reacquire(int depth) {
  if (depth <= 0) return;
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_owner == self) {
    m_depth += depth;
    return;
  }
  ++m_waiters;
  if (m_owner != std::thread::id()) {
    // The hold is mostly taken for a moment (a delivery, a table update between two sends); waking from a
    // sleep costs more than that, so the hold is watched for a little while first.
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (m_owner.load(std::memory_order_relaxed) != std::thread::id() &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    lock.lock();
  }
  m_freed.wait(lock, [this] { return m_owner == std::thread::id(); });
  --m_waiters;
  m_owner = self;
  m_depth = depth;
  ++m_acquisitions;
  m_acquired.notify_all();
}

void CTaskManager::CtmYield(uint32_t sleepMs, CTask* /*task*/, bool /*unused*/) {
  int depth = 0;
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_owner == std::this_thread::get_id()) {
      depth = m_depth;
      m_depth = 0;
      m_owner = std::thread::id();
      m_freed.notify_one();
      // Hand the hold over: a plain release-and-retake would usually win the race against the waiter.
      if (m_waiters > 0) {
        // The count is compared rather than the owner, because the new owner may already have
        // released the hold when this thread wakes.
        const uint64_t seen = m_acquisitions;
        m_acquired.wait(lock, [this, seen] { return m_acquisitions != seen; });
      }
    }
  }
  if (sleepMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
  } else {
    std::this_thread::yield();
  }
  Reacquire(depth);
}

void CtmYield() { CTaskManager::Instance().CtmYield(); }

}  // namespace framework
}  // namespace kel
