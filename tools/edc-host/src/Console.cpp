/*
 * Writes whole lines to stdout and stderr and keeps a progress line from mixing with them. One
 * mutex guards the streams and the progress state. BeginProgress and EndProgress just change that
 * state, while the ticker thread draws the line, and each writer erases it before printing.
 */
#include "Console.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace edc_host {

namespace {
// A step shorter than this shows no progress at all.
constexpr auto kProgressDelay = std::chrono::milliseconds(700);
constexpr auto kProgressPeriod = std::chrono::milliseconds(250);
}  // namespace

// Without a terminal no ticker starts, so m_shown stays false and no escape codes are written.
Console::Console() : m_tty(isatty(STDERR_FILENO) == 1) {
  if (m_tty) m_thread = std::thread([this] { Tick(); });
}

Console::~Console() {
  {
    // The lock must be released before the join, since Tick needs the mutex to wake up and see
    // m_quit.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
    ClearProgressLocked();
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void Console::Out(const std::string& line) {
  std::lock_guard<std::mutex> lock(m_mutex);
  ClearProgressLocked();
  std::cout << line << "\n" << std::flush;
}

void Console::Err(const std::string& line) {
  std::lock_guard<std::mutex> lock(m_mutex);
  ClearProgressLocked();
  // Flushing stdout first keeps the two streams in order when they share a terminal.
  std::cout << std::flush;
  std::cerr << line << "\n" << std::flush;
}

void Console::BeginProgress(const std::string& label, std::optional<double> boundSeconds,
                            std::function<std::string()> detail) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_label = label;
  m_bound = boundSeconds;
  m_detail = std::move(detail);
  m_started = std::chrono::steady_clock::now();
  m_active = true;
  m_wake.notify_all();
}

// Once this returns, the ticker no longer calls the detail function, so what it refers to may go
// away.
void Console::EndProgress() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_active = false;
  m_detail = nullptr;
  ClearProgressLocked();
}

// The caller must hold m_mutex.
void Console::ClearProgressLocked() {
  if (!m_shown) return;
  std::cerr << "\r\033[K" << std::flush;
  m_shown = false;
}

void Console::Tick() {
  static const char kSpinner[] = {'|', '/', '-', '\\'};
  unsigned turn = 0;
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_quit) {
    // The wait releases the mutex. BeginProgress wakes it at once, so the next wake-ups come at
    // about 250, 500 and 750 ms, and the line first appears at the third.
    m_wake.wait_for(lock, kProgressPeriod);
    if (m_quit || !m_active) continue;
    const auto waited = std::chrono::steady_clock::now() - m_started;
    if (waited < kProgressDelay) continue;
    // The detail function runs with m_mutex held, so it must not call back into this Console.
    const std::string detail = m_detail ? m_detail() : std::string();
    std::cerr << "\r\033[K" << kSpinner[turn++ % 4] << " " << m_label << ": "
              << ProgressText(detail, std::chrono::duration<double>(waited).count(), m_bound) << std::flush;
    m_shown = true;
  }
}

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", seconds);
  return text;
}

std::string ProgressText(const std::string& detail, double waitedSeconds,
                         std::optional<double> boundSeconds) {
  std::string text = detail.empty() ? std::string() : detail + ", ";
  // The cast drops the fraction: 4.9 s waited of 30 shows as "4 s of 30 s".
  text += std::to_string(static_cast<long long>(waitedSeconds)) + " s";
  if (boundSeconds) text += " of " + SecondsText(*boundSeconds) + " s";
  return text;
}

}  // namespace edc_host
