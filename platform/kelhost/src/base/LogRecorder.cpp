/*
 * A log sink that keeps the records it receives in memory and answers queries about them, by exact
 * text, by substring or by waiting for a text to turn up. The constructor registers the object
 * with the logger factory and the destructor removes it, so records arrive through Write in
 * between. One mutex guards the list, and queries return copies or plain values.
 */
#include "kelhost/LogRecorder.h"

#include <algorithm>
#include <chrono>

namespace kel {
namespace framework {

CLogRecorder::CLogRecorder() { BLLLoggerFactory::GetInstance()->AddSink(this); }

CLogRecorder::~CLogRecorder() { BLLLoggerFactory::GetInstance()->RemoveSink(this); }

void CLogRecorder::Write(const LogRecord& record) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_records.push_back(record);
  m_added.notify_all();
}

std::vector<LogRecord> CLogRecorder::Records() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_records;
}

void CLogRecorder::Clear() {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_records.clear();
}

bool CLogRecorder::Contains(const std::string& text, const std::string& logger) const {
  return Count(text, logger) > 0;
}

std::size_t CLogRecorder::Count(const std::string& text, const std::string& logger) const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return static_cast<std::size_t>(std::count_if(m_records.begin(), m_records.end(), [&](const LogRecord& r) {
    // An empty logger name matches records from every logger.
    return r.text == text && (logger.empty() || r.logger == logger);
  }));
}

std::optional<LogRecord> CLogRecorder::Find(const std::string& text) const {
  std::lock_guard<std::mutex> guard(m_mutex);
  for (const LogRecord& r : m_records) {
    if (r.text == text) return r;
  }
  return std::nullopt;
}

std::optional<LogRecord> CLogRecorder::FindContaining(const std::string& part) const {
  std::lock_guard<std::mutex> guard(m_mutex);
  for (const LogRecord& r : m_records) {
    if (r.text.find(part) != std::string::npos) return r;
  }
  return std::nullopt;
}

bool CLogRecorder::WaitFor(const std::string& text, uint32_t timeoutMs) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The predicate is tested before sleeping, so a text already recorded returns true at once. The
  // wait releases the mutex so that Write can append, and on timeout the result is one last test
  // of the predicate.
  return m_added.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return std::any_of(m_records.begin(), m_records.end(),
                       [&](const LogRecord& r) { return r.text == text; });
  });
}

}  // namespace framework
}  // namespace kel
