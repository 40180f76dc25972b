#pragma once
// The thread of one session: its requests run there one after another, and so do the readings of its
// subscriptions, since one connection to a device carries one command at a time. Other sessions have threads
// of their own, so a slow device holds only its own requests.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

#include "DeviceLink.h"

namespace vantor_agent {

// A subscription: the connection it came on, notification kind (0 port statistics, 1 polling), notifier.
struct SubscriptionKey {
  uint64_t connection = 0;
  int kind = 0;
  uint32_t notifierId = 0;
  bool operator<(const SubscriptionKey& o) const {
    return std::tie(connection, kind, notifierId) < std::tie(o.connection, o.kind, o.notifierId);
  }
};

class SessionWorker {
 public:
  using Job = std::function<void(DeviceLink&)>;

  explicit SessionWorker(std::unique_ptr<DeviceLink> link);
  ~SessionWorker();  // finish() and join
  SessionWorker(const SessionWorker&) = delete;
  SessionWorker& operator=(const SessionWorker&) = delete;

  // Any thread. Jobs run in the order posted; a periodic job runs first after `interval`, then every
  // `interval` (no burst after a stall), between the posted jobs.
  void post(Job job);
  void every(const SubscriptionKey& key, std::chrono::milliseconds interval, Job tick);
  bool cancel(const SubscriptionKey& key);
  void cancelConnection(uint64_t connection);
  std::size_t periodicCount() const;
  // Runs what is queued, then closes the link and ends the thread; later posts are dropped.
  void finish();
  bool finished() const;

 private:
  struct Periodic {
    std::chrono::milliseconds interval;
    Clock::time_point due;
    std::shared_ptr<Job> tick;
  };
  void loop();

  std::unique_ptr<DeviceLink> m_link;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Job> m_jobs;
  std::map<SubscriptionKey, Periodic> m_periodic;
  bool m_finishing = false;
  bool m_done = false;
  std::thread m_thread;
};

}  // namespace vantor_agent
