#include "kelhost/ConditionalEvent.h"

#include <chrono>

#include "kelhost/HostInterrupt.h"

namespace kel {
namespace framework {

void CConditionalEvent::Signal() {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_signalled = true;
  m_cond.notify_all();
}

void CConditionalEvent::Reset() {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_signalled = false;
}

bool CConditionalEvent::IsSignalled() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_signalled;
}

int CConditionalEvent::Wait(uint32_t ms) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // steady_clock deadline, so spurious wake-ups and clock changes do not stretch or cut the wait.
  const bool signalled = m_cond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_signalled; });
  return signalled ? kSignalled : kTimedOut;
}

int CConditionalEvent::WaitInterruptible(uint32_t ms) {
  // The interrupt wakes this wait through its condition; registered before the first look at the
  // interrupt, so a request in between still wakes it. The lock is released before the waiter goes.
  CHostInterrupt::Waiter waiter(
      [](void* self) {
        auto* event = static_cast<CConditionalEvent*>(self);
        std::lock_guard<std::mutex> guard(event->m_mutex);
        event->m_cond.notify_all();
      },
      this);
  std::unique_lock<std::mutex> lock(m_mutex);
  m_cond.wait_for(lock, std::chrono::milliseconds(ms),
                  [this] { return m_signalled || CHostInterrupt::Requested(); });
  if (m_signalled) return kSignalled;
  return CHostInterrupt::Requested() ? kInterrupted : kTimedOut;
}

}  // namespace framework
}  // namespace kel
