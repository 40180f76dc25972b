#pragma once
// The shell's terminal output: result lines on stdout, messages and echoed log lines on stderr, and a
// progress line on stderr while a step waits (only when stderr is a terminal). Thread-safe: log lines
// arrive on the RPC threads while the progress ticker runs on its own thread.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace edc_host {

class Console {
 public:
  Console();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void Out(const std::string& line);
  void Err(const std::string& line);

  // Shows the label and ProgressText while the step runs, refreshed on a thread of its own; no-op when
  // stderr is not a terminal. `detail` runs on that thread without the task hold, so it may only read
  // thread-safe state. EndProgress clears the line.
  void BeginProgress(const std::string& label, std::optional<double> boundSeconds = std::nullopt,
                     std::function<std::string()> detail = {});
  void EndProgress();

 private:
  void ClearProgressLocked();
  void Tick();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_tty = false;
  bool m_active = false;
  bool m_shown = false;
  bool m_quit = false;
  std::string m_label;
  std::optional<double> m_bound;
  std::function<std::string()> m_detail;
  std::chrono::steady_clock::time_point m_started;
  std::thread m_thread;
};

// "312 of 1000 sessions answered, 4 s of 30 s": the detail (if any), the whole seconds waited and the bound.
std::string ProgressText(const std::string& detail, double waitedSeconds, std::optional<double> boundSeconds);
// Seconds as a user gives them: "30", "0.5".
std::string SecondsText(double seconds);

}  // namespace edc_host
