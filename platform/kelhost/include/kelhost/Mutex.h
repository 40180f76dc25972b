#pragma once
// Host mutex. Recursive like the host's critical sections, so a reply handler that re-enters code taking
// the same mutex on the same thread does not deadlock itself.
#include <mutex>

namespace kel {
namespace framework {

// Thread-safe; must outlive every CLock on it. Unlock only from the locking thread.
class CMutex {
 public:
  CMutex() = default;
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;

  void Lock() { m_mutex.lock(); }
  void Unlock() { m_mutex.unlock(); }
  bool TryLock() { return m_mutex.try_lock(); }

 private:
  std::recursive_mutex m_mutex;
};

// RAII over a CMutex for one scope on one thread.
class CLock {
 public:
  explicit CLock(CMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
  ~CLock() { m_mutex.Unlock(); }
  CLock(const CLock&) = delete;
  CLock& operator=(const CLock&) = delete;

 private:
  CMutex& m_mutex;
};

}  // namespace framework
}  // namespace kel
