#include "kelhost/ValidationContext.h"

#include "kelhost/NotificationService.h"

namespace kel {
namespace framework {

namespace {
// Event type of a validation error published as an active event.
constexpr int kValidationErrorEvent = 4;
}  // namespace

void CBaseValidationContext::AddValidationError(const std::string& location, const std::string& message) {
  m_errors.push_back({location, message});
  if (m_generateActiveEvent) CNotificationService::Instance().WriteEvent(kValidationErrorEvent, nullptr, 0);
}

std::string CBaseValidationContext::GetErrorText() const {
  std::string text;
  for (std::size_t i = 0; i < m_errors.size(); ++i) {
    if (i) text += "\n";
    text += m_errors[i].message;
  }
  return text;
}

}  // namespace framework
}  // namespace kel
