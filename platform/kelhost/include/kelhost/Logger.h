#pragma once
// Host loggers. BLLLoggerFactory hands out named BLLLogger objects backed by spdlog; every line carries its
// source file and line. Lines go to a console sink (stderr unless turned off or redirected) and to every
// registered ILogSink (CLogRecorder for tests, the shell's report).
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

namespace spdlog {
class logger;
}

namespace kel {
namespace framework {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3 };

// "debug", "info", "warn", "error"
const char* ToString(LogLevel level);
// Case-insensitive; also takes "warning". False (and `level` untouched) for anything else.
bool ParseLogLevel(const std::string& text, LogLevel& level);

struct LogRecord {
  std::string logger;
  LogLevel level;
  std::string text;
  std::string file;
  int line;
};

// Receives every line that passes a logger's level. Called on the logging thread, serialised with the other
// sinks; Write must not log itself.
class ILogSink {
 public:
  virtual ~ILogSink() = default;
  virtual void Write(const LogRecord& record) = 0;
};

// One named logger. Owned by the factory and valid until process exit; all members are thread-safe.
class BLLLogger {
 public:
  // `globalLevel` is the factory's, which outlives every logger.
  BLLLogger(const std::string& name, std::shared_ptr<spdlog::logger> backend,
            const std::atomic<int>* globalLevel);
  ~BLLLogger();
  BLLLogger(const BLLLogger&) = delete;
  BLLLogger& operator=(const BLLLogger&) = delete;

  const std::string& GetName() const { return m_name; }
  bool IsEnabledFor(LogLevel level) const;
  // The logger's own level; it overrides the factory's global level until ResetLevel.
  void SetLevel(LogLevel level);
  void ResetLevel();
  LogLevel GetLevel() const;

  void Debug(const std::string& text, const char* file, int line) { Log(LogLevel::Debug, text, file, line); }
  void Info(const std::string& text, const char* file, int line) { Log(LogLevel::Info, text, file, line); }
  void Warn(const std::string& text, const char* file, int line) { Log(LogLevel::Warn, text, file, line); }
  void Error(const std::string& text, const char* file, int line) { Log(LogLevel::Error, text, file, line); }
  // Writes nothing when the level is disabled.
  void Log(LogLevel level, const std::string& text, const char* file, int line);

 private:
  static constexpr int kNoOwnLevel = -1;
  std::string m_name;
  std::shared_ptr<spdlog::logger> m_backend;
  const std::atomic<int>* m_globalLevel;
  std::atomic<int> m_ownLevel{kNoOwnLevel};
};

// Process-wide singleton, created on first use and never destroyed, so loggers cached by static objects
// stay valid during exit. All members are thread-safe.
class BLLLoggerFactory {
 public:
  static BLLLoggerFactory* GetInstance();

  // The logger of that name, created on first request; never null.
  BLLLogger* GetLogger(const std::string& name);

  // Level of every logger without its own. Starts from EDC_LOG_LEVEL (debug|info|warn|error), else info.
  void SetGlobalLevel(LogLevel level);
  LogLevel GetGlobalLevel() const;

  // Console output: on (stderr) by default; off, or redirected to a file (appended; throws
  // CKelRunTimeError when it cannot be opened). RedirectConsoleToStderr restores the default.
  void SetConsoleEnabled(bool enabled);
  void RedirectConsoleToFile(const std::string& path);
  void RedirectConsoleToStderr();

  // The sink must stay alive until RemoveSink returns; after that it receives nothing more.
  void AddSink(ILogSink* sink);
  void RemoveSink(ILogSink* sink);

  BLLLoggerFactory(const BLLLoggerFactory&) = delete;
  BLLLoggerFactory& operator=(const BLLLoggerFactory&) = delete;

 private:
  BLLLoggerFactory();
  ~BLLLoggerFactory();

  struct Impl;
  std::unique_ptr<Impl> m_impl;
  std::atomic<int> m_globalLevel;
};

}  // namespace framework
}  // namespace kel

// Writes `streamed` (an ostream expression) on `logger` when it exists and is enabled for `level`.
//   BLL_LOG(GetContentLogger(), LogLevel::Debug, GetName() << "::DoRun: Begin.");
#define BLL_LOG(logger, level, streamed)                                        \
  do {                                                                          \
    ::kel::framework::BLLLogger* bll_log_logger_ = (logger);                    \
    if (bll_log_logger_ != nullptr && bll_log_logger_->IsEnabledFor(level)) {  \
      std::ostringstream bll_log_stream_;                                       \
      bll_log_stream_ << streamed;                                              \
      bll_log_logger_->Log(level, bll_log_stream_.str(), __FILE__, __LINE__);   \
    }                                                                           \
  } while (0)
