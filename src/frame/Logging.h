#pragma once
// The plug-in's two host loggers, cached per source file. Every translation unit that includes this header
// gets its own getters (internal linkage), each with its own function-static mutex and cached pointer, so a
// line is attributed to the file that wrote it and lookups never contend across files. Safe from any thread.
#include <atomic>
#include <sstream>

#include "kelhost/Logger.h"
#include "kelhost/Mutex.h"

namespace kel {
namespace configurator {

constexpr const char kContentLoggerName[] = "content.Device.configurator";
constexpr const char kUserLoggerName[] = "user.Device.configurator";

namespace {

// Double-checked: the cached pointer is read without the mutex once it is set.
inline ::kel::framework::BLLLogger* EdcFetchLogger(std::atomic<::kel::framework::BLLLogger*>& cache,
                                                   ::kel::framework::CMutex& mutex, const char* name) {
  ::kel::framework::BLLLogger* logger = cache.load(std::memory_order_acquire);
  if (logger != nullptr) return logger;
  ::kel::framework::CLock lock(mutex);
  logger = cache.load(std::memory_order_relaxed);
  if (logger == nullptr) {
    ::kel::framework::BLLLoggerFactory* factory = ::kel::framework::BLLLoggerFactory::GetInstance();
    if (factory != nullptr) logger = factory->GetLogger(name);
    cache.store(logger, std::memory_order_release);
  }
  return logger;
}

// Diagnostic lines.
inline ::kel::framework::BLLLogger* GetContentLogger() {
  static std::atomic<::kel::framework::BLLLogger*> cache{nullptr};
  static ::kel::framework::CMutex mutex;
  return EdcFetchLogger(cache, mutex, kContentLoggerName);
}

// Lines meant for users.
inline ::kel::framework::BLLLogger* GetUserLogger() {
  static std::atomic<::kel::framework::BLLLogger*> cache{nullptr};
  static ::kel::framework::CMutex mutex;
  return EdcFetchLogger(cache, mutex, kUserLoggerName);
}

}  // namespace
}  // namespace configurator
}  // namespace kel

// Writes `streamed` (an ostream expression) with the calling file and line, only when the logger exists and
// is enabled for the level:  EDC_LOG_DEBUG(GetName() << "::DoRun: Begin.");
#define EDC_LOG_AT(getter, level, streamed)                                   \
  do {                                                                        \
    ::kel::framework::BLLLogger* edc_log_logger_ = (getter)();                \
    if (edc_log_logger_ != nullptr && edc_log_logger_->IsEnabledFor(level)) { \
      std::ostringstream edc_log_stream_;                                     \
      edc_log_stream_ << streamed;                                            \
      edc_log_logger_->Log(level, edc_log_stream_.str(), __FILE__, __LINE__); \
    }                                                                         \
  } while (0)

#define EDC_LOG_DEBUG(streamed) \
  EDC_LOG_AT(::kel::configurator::GetContentLogger, ::kel::framework::LogLevel::Debug, streamed)
#define EDC_LOG_INFO(streamed) \
  EDC_LOG_AT(::kel::configurator::GetContentLogger, ::kel::framework::LogLevel::Info, streamed)
#define EDC_LOG_WARN(streamed) \
  EDC_LOG_AT(::kel::configurator::GetContentLogger, ::kel::framework::LogLevel::Warn, streamed)
#define EDC_LOG_ERROR(streamed) \
  EDC_LOG_AT(::kel::configurator::GetContentLogger, ::kel::framework::LogLevel::Error, streamed)

#define EDC_USER_LOG_DEBUG(streamed) \
  EDC_LOG_AT(::kel::configurator::GetUserLogger, ::kel::framework::LogLevel::Debug, streamed)
#define EDC_USER_LOG_INFO(streamed) \
  EDC_LOG_AT(::kel::configurator::GetUserLogger, ::kel::framework::LogLevel::Info, streamed)
#define EDC_USER_LOG_WARN(streamed) \
  EDC_LOG_AT(::kel::configurator::GetUserLogger, ::kel::framework::LogLevel::Warn, streamed)
#define EDC_USER_LOG_ERROR(streamed) \
  EDC_LOG_AT(::kel::configurator::GetUserLogger, ::kel::framework::LogLevel::Error, streamed)
