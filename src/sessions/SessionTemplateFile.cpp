// The options object's look-up of a recorded test case by session: the library stands below the sessions,
// so the overload that reads a session's device is defined here, with the session.
#include "kelhost/ExternalDevice.h"
#include "library/ExternalDeviceOption.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {

std::string CExternalDeviceOption::GetTemplateFileName(CExternalDeviceSession* session, uint8_t commandType) {
  if (session == nullptr) return std::string();
  auto* device = dynamic_cast<::kel::core::CExternalDevice*>(session->GetParent());
  if (device == nullptr) return std::string();
  return GetTemplateFileName(device->GetDeviceType(), commandType);
}

}  // namespace configurator
}  // namespace kel
