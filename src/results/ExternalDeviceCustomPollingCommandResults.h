#pragma once
// The result columns of custom polling, one object per session, owned by the host under the session and
// overwritten by each polling notification. Used under the task hold.
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "results/ExternalDeviceCustomCommandBaseResults.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceCustomPollingCommandResults : public CExternalDeviceCustomCommandBaseResults {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31011000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x31011001;

  CExternalDeviceCustomPollingCommandResults() = default;
  ~CExternalDeviceCustomPollingCommandResults() override = default;
};

}  // namespace configurator
}  // namespace kel
