#pragma once
// The timer of a collecting data set: a thread that, every interval, takes the task hold, finds the data
// set by handle and collects it, and releases the hold until the next time. It ends when stopped or when
// the data set is gone. Owned by the data set; Stop is called under the task hold and releases it while
// it waits for the thread.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "kelhost/ModelTypes.h"

namespace kel {
namespace framework {

class CResultCollector {
 public:
  CResultCollector(StcHandle dataSet, uint32_t intervalMs);
  ~CResultCollector();
  CResultCollector(const CResultCollector&) = delete;
  CResultCollector& operator=(const CResultCollector&) = delete;

  void Stop();

 private:
  void Run();

  const StcHandle m_dataSet;
  const uint32_t m_intervalMs;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
  std::thread m_thread;
};

}  // namespace framework
}  // namespace kel
