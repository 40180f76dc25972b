#pragma once
// Test sink: while alive, records every line any logger writes.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kelhost/Logger.h"

namespace kel {
namespace framework {

// Registers itself with the factory in its constructor and unregisters in its destructor. Thread-safe:
// lines may arrive on any thread while a test reads.
class CLogRecorder : public ILogSink {
 public:
  CLogRecorder();
  ~CLogRecorder() override;
  CLogRecorder(const CLogRecorder&) = delete;
  CLogRecorder& operator=(const CLogRecorder&) = delete;

  void Write(const LogRecord& record) override;

  std::vector<LogRecord> Records() const;
  void Clear();

  // Exact text match, optionally limited to one logger (empty = any).
  bool Contains(const std::string& text, const std::string& logger = std::string()) const;
  std::size_t Count(const std::string& text, const std::string& logger = std::string()) const;
  // First record whose text equals / contains `text`.
  std::optional<LogRecord> Find(const std::string& text) const;
  std::optional<LogRecord> FindContaining(const std::string& part) const;
  // Waits until a record with exactly that text is present; false when `timeoutMs` passes first.
  bool WaitFor(const std::string& text, uint32_t timeoutMs) const;

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_added;
  std::vector<LogRecord> m_records;
};

}  // namespace framework
}  // namespace kel
