/*
 * Records events in memory and reports them in the log. WriteEvent numbers and stores an event
 * under the mutex, then builds the log line after releasing it. Clearing empties the list but does
 * not restart the numbering.
 */
#include "kelhost/NotificationService.h"

#include <cstdio>
#include <string>

#include "kelhost/Logger.h"
#include "kelhost/Scriptable.h"

namespace kel {
namespace framework {

CNotificationService& CNotificationService::Instance() {
  static CNotificationService* instance = new CNotificationService();
  return *instance;
}

void CNotificationService::WriteEvent(int eventType, const CScriptable* object, uint32_t propertyId) {
  uint64_t sequence = 0;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    // Numbering and appending share one lock, so list order agrees with sequence order.
    sequence = ++m_sequence;
    m_events.push_back(NotificationEvent{eventType, object, propertyId, sequence});
  }
  // Logging runs outside the lock, so a log sink may call this service without blocking itself.
  // Lines from two threads can therefore appear out of sequence order.
  BLLLogger* logger = BLLLoggerFactory::GetInstance()->GetLogger("framework.NotificationService");
  if (logger->IsEnabledFor(LogLevel::Info)) {
    // A user reads these: the object by name and handle, never by address.
    char property[16];
    // The longest result is "0x" with eight digits and the terminator, 11 bytes; property 255
    // gives "0xff".
    std::snprintf(property, sizeof(property), "0x%x", static_cast<unsigned>(propertyId));
    std::string text = "Event " + std::to_string(eventType) + " #" + std::to_string(sequence) + " on ";
    text += object ? "object \"" + object->GetName() + "\" (handle " +
                         std::to_string(object->GetObjectHandle()) + ")"
                   : std::string("no object");
    text += std::string(" property ") + property;
    logger->Info(text, __FILE__, __LINE__);
  }
}

std::vector<NotificationEvent> CNotificationService::GetEvents() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_events;
}

void CNotificationService::ClearEvents() {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_events.clear();
}

}  // namespace framework
}  // namespace kel
