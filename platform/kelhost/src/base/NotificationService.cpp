#include "kelhost/NotificationService.h"

#include <cstdio>

#include "kelhost/Logger.h"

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
    sequence = ++m_sequence;
    m_events.push_back(NotificationEvent{eventType, object, propertyId, sequence});
  }
  BLLLogger* logger = BLLLoggerFactory::GetInstance()->GetLogger("framework.NotificationService");
  if (logger->IsEnabledFor(LogLevel::Info)) {
    char text[128];
    std::snprintf(text, sizeof(text), "Event %d #%llu on object %p property 0x%x", eventType,
                  static_cast<unsigned long long>(sequence), static_cast<const void*>(object),
                  static_cast<unsigned>(propertyId));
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
