#include "SessionWorker.h"

#include <iostream>

namespace vantor_agent {

SessionWorker::SessionWorker(std::unique_ptr<DeviceLink> link)
    : m_link(std::move(link)), m_thread([this] { loop(); }) {}

SessionWorker::~SessionWorker() {
  finish();
  if (m_thread.joinable()) m_thread.join();
}

void SessionWorker::post(Job job) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_finishing) return;
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_one();
}

void SessionWorker::every(const SubscriptionKey& key, std::chrono::milliseconds interval, Job tick) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_finishing) return;
    m_periodic[key] = Periodic{interval, Clock::now() + interval, std::make_shared<Job>(std::move(tick))};
  }
  m_wake.notify_one();
}

bool SessionWorker::cancel(const SubscriptionKey& key) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_periodic.erase(key) > 0;
}

void SessionWorker::cancelConnection(uint64_t connection) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_periodic.begin(); it != m_periodic.end();)
    it = it->first.connection == connection ? m_periodic.erase(it) : std::next(it);
}

std::size_t SessionWorker::periodicCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_periodic.size();
}

void SessionWorker::finish() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finishing = true;
    m_periodic.clear();
  }
  m_wake.notify_one();
}

bool SessionWorker::finished() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_done;
}

void SessionWorker::loop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    Job job;
    std::shared_ptr<Job> tick;
    if (!m_jobs.empty()) {
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    } else if (m_finishing) {
      break;
    } else {
      auto next = m_periodic.end();
      for (auto it = m_periodic.begin(); it != m_periodic.end(); ++it) {
        if (next == m_periodic.end() || it->second.due < next->second.due) next = it;
      }
      if (next == m_periodic.end()) {
        m_wake.wait(lock);
        continue;
      }
      if (Clock::now() < next->second.due) {
        // A copy: the entry may be cancelled while this waits.
        const Clock::time_point due = next->second.due;
        m_wake.wait_until(lock, due);
        continue;
      }
      tick = next->second.tick;
      next->second.due = std::max(next->second.due + next->second.interval, Clock::now());
    }
    lock.unlock();
    try {
      if (job) job(*m_link);
      if (tick) (*tick)(*m_link);
    } catch (const std::exception& e) {
      // A job answers its own failures; one that escapes must not end the session's thread.
      std::cerr << "vantor-agent: unexpected error in a session's work: " << e.what() << std::endl;
    }
    lock.lock();
  }
  lock.unlock();
  m_link->close();
  lock.lock();
  m_done = true;
}

}  // namespace vantor_agent
