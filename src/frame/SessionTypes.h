#pragma once
// The session types (EnumSessionType). The enumeration is registered with the ExternalDeviceSession class;
// the library below the sessions names session types too (mapping files, session profiles) and refers to
// that registration through SessionMetaClass, which the session class defines.
#include <cstdint>

#include "kelhost/MetaClass.h"

namespace kel {
namespace configurator {

struct SessionTypes {
  enum EnumSessionType : uint8_t { TELNET = 0, SSH = 1, VMWARE = 2, DUMMY = 3 };
};

// ExternalDeviceSession's meta-class, registered on first call.
const ::kel::framework::CMetaClass& SessionMetaClass();

}  // namespace configurator
}  // namespace kel
