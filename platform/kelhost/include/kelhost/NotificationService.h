#pragma once
// The host's notification service: objects publish events (for example a name change, event type 2) that
// views of the model pick up. Events are kept in order and logged at Info.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kel {
namespace framework {

class CScriptable;

struct NotificationEvent {
  int eventType;
  const CScriptable* object;  // not owned; may be gone by the time the event is read
  uint32_t propertyId;
  uint64_t sequence;          // 1 for the first event of the process
};

// Process-wide singleton, never destroyed; thread-safe.
class CNotificationService {
 public:
  static CNotificationService& Instance();

  CNotificationService(const CNotificationService&) = delete;
  CNotificationService& operator=(const CNotificationService&) = delete;

  void WriteEvent(int eventType, const CScriptable* object, uint32_t propertyId);

  std::vector<NotificationEvent> GetEvents() const;
  // Forgets the recorded events (the sequence keeps counting); for tests.
  void ClearEvents();

 private:
  CNotificationService() = default;

  mutable std::mutex m_mutex;
  std::vector<NotificationEvent> m_events;
  uint64_t m_sequence = 0;
};

}  // namespace framework
}  // namespace kel
