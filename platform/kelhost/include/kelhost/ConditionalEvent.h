#pragma once
// A manual-reset event: Signal() latches it until Reset(), so a signal given before a wait is never lost.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kel {
namespace framework {

// Thread-safe: any thread may signal, reset or wait. Waiting does not touch the task hold; callers that
// hold it release it first (CCtmReverseLock).
class CConditionalEvent {
 public:
  CConditionalEvent() = default;
  CConditionalEvent(const CConditionalEvent&) = delete;
  CConditionalEvent& operator=(const CConditionalEvent&) = delete;

  // What a wait returns.
  enum WaitResult : int { kSignalled = 0, kTimedOut = 1, kInterrupted = 2 };

  void Signal();
  void Reset();
  bool IsSignalled() const;
  // Waits up to `ms` milliseconds (0 = just test). Returns 0 when signalled, 1 on time-out.
  int Wait(uint32_t ms);
  // The same, but ends at once with kInterrupted when the host's interrupt is set (CHostInterrupt), also
  // when it was set before the wait began. A signal that is in wins over the interrupt.
  int WaitInterruptible(uint32_t ms);

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_cond;
  bool m_signalled = false;
};

}  // namespace framework
}  // namespace kel
