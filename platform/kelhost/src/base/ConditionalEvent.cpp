#include "kelhost/ConditionalEvent.h"

#include <chrono>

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
  return signalled ? 0 : 1;
}

}  // namespace framework
}  // namespace kel
