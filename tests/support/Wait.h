#pragma once
// Polling until a deadline, for conditions that another thread makes true without signalling anyone.
#include <chrono>
#include <functional>

namespace edc_test_support {

// How long a test waits for what must come: ample on a loaded machine, well short of a test's time-out.
constexpr std::chrono::milliseconds kWaitLimit = std::chrono::seconds(20);

// The pause between two tries: a few milliseconds of sleep.
void PauseBriefly();

// Asks `done` until it holds, running `pause` between tries; false when `limit` passes first, so that a
// test fails instead of hanging.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit,
               const std::function<void()>& pause = PauseBriefly);

}  // namespace edc_test_support
