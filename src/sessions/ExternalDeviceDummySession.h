#pragma once
// The session of a dummy device, its mandatory child. It adds nothing to the session; the set-up declares it
// to the Device Vantor as a dummy session. Used under the task hold.
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceDummySession : public CExternalDeviceSession {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31014000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x31014001;

  CExternalDeviceDummySession() = default;
  ~CExternalDeviceDummySession() override = default;
};

}  // namespace configurator
}  // namespace kel
