#include "results/ResultCollector.h"

#include <chrono>

#include "kelhost/HandleRegistry.h"
#include "kelhost/ResultDataSet.h"
#include "kelhost/TaskManager.h"

namespace kel {
namespace framework {

CResultCollector::CResultCollector(StcHandle dataSet, uint32_t intervalMs)
    : m_dataSet(dataSet), m_intervalMs(intervalMs), m_thread([this] { Run(); }) {}

CResultCollector::~CResultCollector() { Stop(); }

void CResultCollector::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id()) return;
  // The thread may be waiting for the hold this caller has.
  CCtmReverseLock release;
  m_thread.join();
}

void CResultCollector::Run() {
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    next += std::chrono::milliseconds(m_intervalMs);
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      if (m_wake.wait_until(lock, next, [this] { return m_stop; })) return;
    }
    CTaskHold hold;
    {
      // Stop may have been asked while this thread waited for the hold.
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_stop) return;
    }
    auto* ds = ConvertToType<CResultDataSet>(CHandleRegistry::FindObject(m_dataSet));
    if (ds == nullptr || ds->IsDeleted()) return;
    ds->Collect();
    // A collection that overran its interval does not make the next ones crowd in.
    const auto now = std::chrono::steady_clock::now();
    if (next < now) next = now;
  }
}

}  // namespace framework
}  // namespace kel
