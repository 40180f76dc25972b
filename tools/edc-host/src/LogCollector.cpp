/*
 * Registers itself with the logger factory for its lifetime, masks the records it receives, echoes
 * some to the console and keeps them all for later readers.
 */
#include "LogCollector.h"

#include "Console.h"
#include "SecretMask.h"

namespace edc_host {

using kel::framework::BLLLoggerFactory;
using kel::framework::LogLevel;

LogCollector::LogCollector(Console& console, const SecretMask& mask, LogLevel echoLevel)
    : m_console(console), m_mask(mask), m_echoLevel(echoLevel) {
  BLLLoggerFactory::GetInstance()->AddSink(this);
}

LogCollector::~LogCollector() { BLLLoggerFactory::GetInstance()->RemoveSink(this); }

void LogCollector::Write(const kel::framework::LogRecord& record) {
  // Masked first, so that the echo, the filter and the stored line see only the masked text.
  CollectedLine line{record.logger, record.level, m_mask.Apply(record.text)};
  if (line.level >= m_echoLevel && !(m_skipEcho && m_skipEcho(line)))
    m_console.Err(std::string("log ") + kel::framework::ToString(line.level) + " " + line.logger + ": " +
                  line.text);
  // Locked after the echo, so console output does not hold up readers.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.push_back(std::move(line));
}

std::vector<CollectedLine> LogCollector::Lines() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines;
}

// With an earlier Count() as `first`, gives the lines added since; none if nothing came.
std::vector<CollectedLine> LogCollector::LinesFrom(std::size_t first) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (first >= m_lines.size()) return {};
  return std::vector<CollectedLine>(m_lines.begin() + static_cast<std::ptrdiff_t>(first), m_lines.end());
}

std::size_t LogCollector::Count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines.size();
}

}  // namespace edc_host
