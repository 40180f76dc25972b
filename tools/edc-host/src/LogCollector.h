#pragma once
// Collects every host log line for the report, masked, and echoes lines of the chosen level to stderr.
// Registered with the logger factory for its lifetime; Write runs on whichever thread logs.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "kelhost/Logger.h"

namespace edc_host {

class Console;
class SecretMask;

struct CollectedLine {
  std::string logger;
  kel::framework::LogLevel level;
  std::string text;  // masked
};

class LogCollector : public kel::framework::ILogSink {
 public:
  // `console` and `mask` must outlive the collector. Lines at `echoLevel` and above go to stderr.
  LogCollector(Console& console, const SecretMask& mask, kel::framework::LogLevel echoLevel);
  ~LogCollector() override;
  LogCollector(const LogCollector&) = delete;
  LogCollector& operator=(const LogCollector&) = delete;

  // Lines for which `skip` is true are collected but not echoed. Set before anything logs.
  void SkipEcho(std::function<bool(const CollectedLine&)> skip) { m_skipEcho = std::move(skip); }

  void Write(const kel::framework::LogRecord& record) override;
  std::vector<CollectedLine> Lines() const;
  // The lines from the `first` (0-based) on.
  std::vector<CollectedLine> LinesFrom(std::size_t first) const;
  std::size_t Count() const;

 private:
  Console& m_console;
  const SecretMask& m_mask;
  kel::framework::LogLevel m_echoLevel;
  std::function<bool(const CollectedLine&)> m_skipEcho;
  mutable std::mutex m_mutex;
  std::vector<CollectedLine> m_lines;
};

}  // namespace edc_host
