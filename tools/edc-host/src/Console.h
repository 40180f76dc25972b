#pragma once
// The shell's terminal output: result lines on stdout, messages and echoed log lines on stderr, and a
// progress line on stderr while a step waits (only when stderr is a terminal). Thread-safe: log lines
// arrive on the RPC threads while the progress ticker runs on its own thread.
#include <chrono>
#include <condition_variable>
#include <mutex>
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
  // True once a line could not be written to stdout (a full disk, a closed pipe).
  bool OutputLost() const;

  // Shows "step N COMMAND ... Ts" while the step runs, refreshed on a thread of its own; no-op when
  // stderr is not a terminal. EndProgress clears the line.
  void BeginProgress(const std::string& label);
  void EndProgress();

 private:
  void ClearProgressLocked();
  void Tick();

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_tty = false;
  bool m_active = false;
  bool m_shown = false;
  bool m_quit = false;
  bool m_outputLost = false;
  std::string m_label;
  std::chrono::steady_clock::time_point m_started;
  std::thread m_thread;
};

}  // namespace edc_host
