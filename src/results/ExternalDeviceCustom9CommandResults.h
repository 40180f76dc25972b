#pragma once
// The result columns of custom command 9, one object per session, owned by the host under the session.
// Used under the task hold.
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "results/ExternalDeviceCustomCommandBaseResults.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceCustom9CommandResults : public CExternalDeviceCustomCommandBaseResults {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x3100F000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x3100F001;

  CExternalDeviceCustom9CommandResults() = default;
  ~CExternalDeviceCustom9CommandResults() override = default;
};

}  // namespace configurator
}  // namespace kel
