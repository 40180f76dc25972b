/*
 * Polls a condition against the steady clock, so that setting the system time cannot shorten or
 * stretch a wait.
 */
#include "support/Wait.h"

#include <thread>

namespace edc_test_support {

void PauseBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
               const std::function<void()>& pause) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // Checked after a failed try, so even a zero limit asks once.
    if (std::chrono::steady_clock::now() > deadline) return false;
    pause();
  }
  return true;
}

}  // namespace edc_test_support
