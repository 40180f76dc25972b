#pragma once
// The result columns of a recorded-file run and the file it ran, one object per dummy device, owned by the
// host under the dummy device. Used under the task hold.
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"
#include "results/ExternalDeviceCustomCommandBaseResults.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceRunConfigCommandResults : public CExternalDeviceCustomCommandBaseResults {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31006000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x31006001;
  static constexpr ::kel::framework::PropId REL_RESULT_PARENT_CONFIG = 0x31006002;
  static constexpr ::kel::framework::PropId PROP_INPUT_FILE_NAME = 0x31006003;

  CExternalDeviceRunConfigCommandResults() = default;
  ~CExternalDeviceRunConfigCommandResults() override = default;

  EDC_PROPERTY_ACCESSORS(InputFileName, std::string, PROP_INPUT_FILE_NAME)
};

}  // namespace configurator
}  // namespace kel
