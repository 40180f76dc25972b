#include "Console.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace edc_host {

namespace {
// A step shorter than this shows no progress at all.
constexpr auto kProgressDelay = std::chrono::milliseconds(700);
constexpr auto kProgressPeriod = std::chrono::milliseconds(250);

// Texts from files and peers may hold control characters; raw, a NUL or an escape sequence would reach the
// terminal. Line breaks and tabs stay, the rest is shown as \xNN.
std::string Printable(const std::string& line) {
  std::string out;
  out.reserve(line.size());
  for (unsigned char c : line) {
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
}  // namespace

Console::Console() : m_tty(isatty(STDERR_FILENO) == 1) {
  if (m_tty) m_thread = std::thread([this] { Tick(); });
}

Console::~Console() {
  {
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
  std::cout << Printable(line) << "\n" << std::flush;
  if (!std::cout) m_outputLost = true;
}

bool Console::OutputLost() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_outputLost;
}

void Console::Err(const std::string& line) {
  std::lock_guard<std::mutex> lock(m_mutex);
  ClearProgressLocked();
  std::cout << std::flush;
  std::cerr << Printable(line) << "\n" << std::flush;
}

void Console::BeginProgress(const std::string& label) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_label = label;
  m_started = std::chrono::steady_clock::now();
  m_active = true;
  m_wake.notify_all();
}

void Console::EndProgress() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_active = false;
  ClearProgressLocked();
}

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
    m_wake.wait_for(lock, kProgressPeriod);
    if (m_quit || !m_active) continue;
    const auto waited = std::chrono::steady_clock::now() - m_started;
    if (waited < kProgressDelay) continue;
    const long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(waited).count());
    std::cerr << "\r\033[K" << kSpinner[turn++ % 4] << " " << m_label << " waiting " << seconds << "s"
              << std::flush;
    m_shown = true;
  }
}

}  // namespace edc_host
