#pragma once
// How often the RPC manager hands notifications of one subscription to its delegate.
#include <cstdint>

namespace kel {
namespace framework {

// A plain value, copied into each registration. A notification that arrives sooner than the minimum
// interval after the last one delivered on the same registration is dropped (and counted), so a Device
// Vantor that floods cannot swamp the deliveries. The default policy delivers every notification.
class NotificationRatePolicy {
 public:
  explicit NotificationRatePolicy(uint32_t minIntervalMs = 0) : m_minIntervalMs(minIntervalMs) {}

  static const NotificationRatePolicy& GetDefaultPolicy();

  uint32_t GetMinIntervalMs() const { return m_minIntervalMs; }

 private:
  uint32_t m_minIntervalMs;
};

}  // namespace framework
}  // namespace kel
