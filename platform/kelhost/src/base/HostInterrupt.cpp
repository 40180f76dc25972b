#include "kelhost/HostInterrupt.h"

#include <atomic>
#include <mutex>
#include <set>

namespace kel {
namespace framework {
namespace {

std::atomic<bool> g_requested{false};

// The waits under way. Created on first use and never destroyed: a wait may run during static
// destruction (the shell ends without it, tests do not).
std::mutex& WaitersMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::set<CHostInterrupt::Waiter*>& Waiters() {
  static auto* waiters = new std::set<CHostInterrupt::Waiter*>;
  return *waiters;
}

}  // namespace

void CHostInterrupt::Request() {
  // Set before the waiters are woken: a waiter registered after the lock below sees it in its check.
  g_requested.store(true);
  std::lock_guard<std::mutex> lock(WaitersMutex());
  for (Waiter* w : Waiters()) w->m_wake(w->m_context);
}

void CHostInterrupt::Clear() { g_requested.store(false); }

bool CHostInterrupt::Requested() { return g_requested.load(); }

CHostInterrupt::Waiter::Waiter(Wake wake, void* context) : m_wake(wake), m_context(context) {
  std::lock_guard<std::mutex> lock(WaitersMutex());
  Waiters().insert(this);
}

CHostInterrupt::Waiter::~Waiter() {
  std::lock_guard<std::mutex> lock(WaitersMutex());
  Waiters().erase(this);
}

}  // namespace framework
}  // namespace kel
