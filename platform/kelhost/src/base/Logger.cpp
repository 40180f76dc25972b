/*
 * Named loggers that share one output path built on spdlog. GetLogger creates a BLLLogger on first
 * request, each with its own back end, and all back ends write into a single CFanOutSink, which
 * prints to the console sink and then hands a LogRecord to the registered sinks. A message must
 * first pass the level check in BLLLogger, against the logger's own level if it has one and
 * otherwise the factory's global level. The console sink can be swapped for a file and back while
 * running, because loggers hold only the fan-out sink.
 */
#include "kelhost/Logger.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "kelhost/Exceptions.h"

namespace kel {
namespace framework {

namespace {

const char* const kConsolePattern = "%Y-%m-%d %H:%M:%S.%e [%l] %n %s:%# %v";

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return spdlog::level::debug;
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warn:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
  }
  // Reached only by a value outside the enumerators, such as a cast integer, which then counts as
  // an error.
  return spdlog::level::err;
}

// Trace folds into Debug and everything past warn, critical included, into Error, so each spdlog
// level has a LogLevel.
LogLevel FromSpd(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace:
    case spdlog::level::debug:
      return LogLevel::Debug;
    case spdlog::level::info:
      return LogLevel::Info;
    case spdlog::level::warn:
      return LogLevel::Warn;
    default:
      return LogLevel::Error;
  }
}

std::shared_ptr<spdlog::sinks::sink> MakeStderrSink() {
  auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  sink->set_pattern(kConsolePattern);
  return sink;
}

// The one spdlog sink every logger writes to: the console, then every registered ILogSink, in one
// critical section so lines from different threads never interleave and a removed sink hears nothing more.
class CFanOutSink : public spdlog::sinks::sink {
 public:
  void log(const spdlog::details::log_msg& msg) override {
    // Logger name and payload are views that need not end in a zero byte, hence the pointer and
    // length pairs. The record is built before the lock is taken, which keeps this copying out of
    // the critical section.
    LogRecord record{std::string(msg.logger_name.data(), msg.logger_name.size()), FromSpd(msg.level),
                     std::string(msg.payload.data(), msg.payload.size()),
                     msg.source.filename != nullptr ? msg.source.filename : "", msg.source.line};
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_console && m_consoleEnabled) {
      m_console->log(msg);
      m_console->flush();
    }
    for (ILogSink* sink : m_sinks) {
      try {
        // Runs with m_mutex held, and that mutex is not recursive: a sink's Write must not log
        // through these loggers, nor add or remove sinks.
        sink->Write(record);
      } catch (...) {
        // A failing sink must not take the logging thread down, nor starve the other sinks.
      }
    }
  }
  void flush() override {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_console) m_console->flush();
  }
  void set_pattern(const std::string& pattern) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    // Affects the console only; registered sinks receive the unformatted record.
    if (m_console) m_console->set_pattern(pattern);
  }
  void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_console) m_console->set_formatter(std::move(formatter));
  }

  void SetConsole(std::shared_ptr<spdlog::sinks::sink> console) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_console = std::move(console);
  }
  void SetConsoleEnabled(bool enabled) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_consoleEnabled = enabled;
  }
  void Add(ILogSink* sink) {
    std::lock_guard<std::mutex> guard(m_mutex);
    // Null and repeated pointers are ignored, so a sink added twice gets each record once. The
    // list does not own the sinks, so each must be removed before it is destroyed.
    if (sink != nullptr && std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end()) {
      m_sinks.push_back(sink);
    }
  }
  void Remove(ILogSink* sink) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
  }

 private:
  // Guards the members below. Since log holds it for the whole delivery, Remove cannot return
  // while a Write is still under way on another thread.
  std::mutex m_mutex;
  std::shared_ptr<spdlog::sinks::sink> m_console;
  bool m_consoleEnabled = true;
  std::vector<ILogSink*> m_sinks;
};

}  // namespace

const char* ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warn:
      return "warn";
    case LogLevel::Error:
      return "error";
  }
  return "error";
}

// The level is written only on a match, so the caller's default survives a false return;
// GetInstance relies on this to stay at Info.
bool ParseLogLevel(const std::string& text, LogLevel& level) {
  std::string lower(text);
  // The parameter is unsigned char because tolower is undefined for negative values other than
  // EOF, which a plain char above 127 can produce.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "debug") {
    level = LogLevel::Debug;
  } else if (lower == "info") {
    level = LogLevel::Info;
  } else if (lower == "warn" || lower == "warning") {
    level = LogLevel::Warn;
  } else if (lower == "error") {
    level = LogLevel::Error;
  } else {
    return false;
  }
  return true;
}

// ---- BLLLogger ----

BLLLogger::BLLLogger(const std::string& name, std::shared_ptr<spdlog::logger> backend,
                     const std::atomic<int>* globalLevel)
    : m_name(name), m_backend(std::move(backend)), m_globalLevel(globalLevel) {}

BLLLogger::~BLLLogger() = default;

LogLevel BLLLogger::GetLevel() const {
  // Loaded once, so the test and the result use the same value even if another thread calls
  // ResetLevel in between.
  const int own = m_ownLevel.load();
  return static_cast<LogLevel>(own == kNoOwnLevel ? m_globalLevel->load() : own);
}

// Relies on the LogLevel enumerators rising with severity.
bool BLLLogger::IsEnabledFor(LogLevel level) const { return level >= GetLevel(); }

void BLLLogger::SetLevel(LogLevel level) { m_ownLevel.store(static_cast<int>(level)); }

void BLLLogger::ResetLevel() { m_ownLevel.store(kNoOwnLevel); }

void BLLLogger::Log(LogLevel level, const std::string& text, const char* file, int line) {
  if (!IsEnabledFor(level)) return;
  // The text goes in as a finished message, not as a format string, so braces in it come out
  // unchanged.
  m_backend->log(spdlog::source_loc{file != nullptr ? file : "", line, ""}, ToSpd(level),
                 spdlog::string_view_t(text.data(), text.size()));
}

// ---- BLLLoggerFactory ----

struct BLLLoggerFactory::Impl {
  // Shared by the factory and every back end, which is how one SetConsole call reaches all
  // loggers.
  std::shared_ptr<CFanOutSink> sink = std::make_shared<CFanOutSink>();
  std::mutex mutex;
  // Entries are not erased and the factory instance is not destroyed, so pointers handed out by
  // GetLogger stay valid until the process ends.
  std::map<std::string, std::unique_ptr<BLLLogger>> loggers;
};

BLLLoggerFactory::BLLLoggerFactory()
    : m_impl(std::make_unique<Impl>()), m_globalLevel(static_cast<int>(LogLevel::Info)) {
  m_impl->sink->SetConsole(MakeStderrSink());
}

BLLLoggerFactory::~BLLLoggerFactory() = default;

BLLLoggerFactory* BLLLoggerFactory::GetInstance() {
  // Never destroyed: static objects of the plug-in log from their destructors at exit.
  static BLLLoggerFactory* instance = [] {
    auto* factory = new BLLLoggerFactory();
    const char* env = std::getenv("EDC_LOG_LEVEL");
    LogLevel level = LogLevel::Info;
    // An unset or empty variable keeps Info silently. A word that ParseLogLevel rejects, such as
    // "loud", also keeps Info but leads to the warning below.
    const bool bad = env != nullptr && *env != '\0' && !ParseLogLevel(env, level);
    factory->SetGlobalLevel(level);
    // The warning goes out through the factory itself, so it must not ask GetInstance (still initialising).
    if (bad) {
      factory->GetLogger("kelhost")->Warn(
          std::string("EDC_LOG_LEVEL \"") + env + "\" is not one of debug, info, warn, error; using info",
          __FILE__, __LINE__);
    }
    return factory;
  }();
  return instance;
}

BLLLogger* BLLLoggerFactory::GetLogger(const std::string& name) {
  // Search and insertion share one lock, so two threads asking for the same new name get the same
  // logger.
  std::lock_guard<std::mutex> guard(m_impl->mutex);
  auto it = m_impl->loggers.find(name);
  if (it == m_impl->loggers.end()) {
    // Level filtering happens in BLLLogger, so the back end lets everything through.
    auto backend = std::make_shared<spdlog::logger>(name, m_impl->sink);
    backend->set_level(spdlog::level::trace);
    // The logger receives the address of m_globalLevel, not its value, so a later SetGlobalLevel
    // takes effect at once in every logger without a level of its own.
    it = m_impl->loggers.emplace(name, std::make_unique<BLLLogger>(name, std::move(backend), &m_globalLevel))
             .first;
  }
  return it->second.get();
}

void BLLLoggerFactory::SetGlobalLevel(LogLevel level) { m_globalLevel.store(static_cast<int>(level)); }

LogLevel BLLLoggerFactory::GetGlobalLevel() const { return static_cast<LogLevel>(m_globalLevel.load()); }

void BLLLoggerFactory::SetConsoleEnabled(bool enabled) { m_impl->sink->SetConsoleEnabled(enabled); }

void BLLLoggerFactory::RedirectConsoleToFile(const std::string& path) {
  std::shared_ptr<spdlog::sinks::sink> file;
  try {
    // The file is opened before the console is replaced, so a failure throws and leaves the
    // current console in place. Passing false appends to an existing file instead of truncating
    // it.
    file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, false);
  } catch (const std::exception& e) {
    throw CKelRunTimeError("cannot open log file \"" + path + "\": " + e.what());
  }
  file->set_pattern(kConsolePattern);
  m_impl->sink->SetConsole(std::move(file));
}

void BLLLoggerFactory::RedirectConsoleToStderr() { m_impl->sink->SetConsole(MakeStderrSink()); }

void BLLLoggerFactory::AddSink(ILogSink* sink) { m_impl->sink->Add(sink); }

void BLLLoggerFactory::RemoveSink(ILogSink* sink) { m_impl->sink->Remove(sink); }

}  // namespace framework
}  // namespace kel
