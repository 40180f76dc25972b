#pragma once
// The task hold: one recursive lock that guards the whole object model. Every thread that runs model or
// plug-in code holds it (command tasks, the shell's main thread, the RPC thread or its dispatcher while it
// runs a delegate); anything that blocks releases it for the time it blocks.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kel {
namespace framework {

// Host tasks are plain threads here; callers that name "no task" pass null.
class CTask;

// Process-wide singleton, never destroyed. All members are thread-safe; depth is per calling thread
// (only the owner has a depth, every other thread sees 0).
class CTaskManager {
 public:
  static CTaskManager& Instance();

  CTaskManager(const CTaskManager&) = delete;
  CTaskManager& operator=(const CTaskManager&) = delete;

  // Takes one level of the hold for the calling thread, blocking while another thread owns it.
  void Lock();
  // As Lock, but only when no other thread owns the hold; false (and nothing taken) otherwise.
  bool TryLock();
  // Gives one level back. Throws CKelLogicError when the calling thread does not hold the hold.
  void Unlock();
  bool IsHeldByCurrentThread() const;
  // Levels held by the calling thread.
  int HoldDepth() const;
  // Releases every level the calling thread holds and returns that depth (0 when it held none).
  int ReleaseAll();
  // Takes the hold back to `depth` levels; depth <= 0 does nothing.
  void Reacquire(int depth);
  // Threads blocked taking the hold right now; for diagnostics and tests.
  int WaiterCount() const;

  // Releases the calling thread's hold at any depth, lets a waiting thread take it (and optionally sleeps
  // `sleepMs` while released), then takes it back at the same depth. A thread without the hold only sleeps.
  void CtmYield(uint32_t sleepMs = 0, CTask* task = nullptr, bool unused = false);

 private:
  CTaskManager() = default;

  mutable std::mutex m_mutex;
  std::condition_variable m_freed;     // the hold became free
  std::condition_variable m_acquired;  // some thread took the free hold
  // Default id = free. Written under m_mutex; read without it only as a hint (TryLock, the wait before
  // sleeping in Reacquire).
  std::atomic<std::thread::id> m_owner{};
  int m_depth = 0;
  int m_waiters = 0;            // threads blocked in Lock/Reacquire
  uint64_t m_acquisitions = 0;  // counts takes of the free hold, for CtmYield's hand-over
};

// Releases the calling thread's hold (any depth) and takes it back.
void CtmYield();

// RAII: one level of the hold for the scope. Not movable; lives on the locking thread's stack.
class CTaskHold {
 public:
  CTaskHold() { CTaskManager::Instance().Lock(); }
  ~CTaskHold() { CTaskManager::Instance().Unlock(); }
  CTaskHold(const CTaskHold&) = delete;
  CTaskHold& operator=(const CTaskHold&) = delete;
};

// RAII: releases the calling thread's whole hold for the scope and restores the same depth after.
// Safe on a thread without the hold (does nothing). Lives on the releasing thread's stack.
class CCtmReverseLock {
 public:
  explicit CCtmReverseLock(CTask* task = nullptr) : m_depth(CTaskManager::Instance().ReleaseAll()) {
    (void)task;
  }
  ~CCtmReverseLock() { CTaskManager::Instance().Reacquire(m_depth); }
  CCtmReverseLock(const CCtmReverseLock&) = delete;
  CCtmReverseLock& operator=(const CCtmReverseLock&) = delete;

 private:
  int m_depth;
};

}  // namespace framework
}  // namespace kel
