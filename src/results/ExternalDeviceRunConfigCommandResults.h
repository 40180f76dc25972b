#pragma once
// The result columns of a recorded-file run and the file it ran, one object per dummy device, owned by the
// host under the dummy device. Used under the task hold.
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"
#include "results/ExternalDeviceCustomCommandBaseResults.h"

namespace kel {
namespace configurator {

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h). InputFileName names
// the file, it is not a measured value: no result attributes.
#define EDC_RUN_CONFIG_COMMAND_RESULTS_PROPERTIES(VALUE, LIST) \
  VALUE(InputFileName, PROP_INPUT_FILE_NAME, std::string, 0x31006003, Result("Input File Name", ""), {}, {})

class EDC_API CExternalDeviceRunConfigCommandResults : public CExternalDeviceCustomCommandBaseResults {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31006000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x31006001;
  static constexpr ::kel::framework::PropId REL_RESULT_PARENT_CONFIG = 0x31006002;
  EDC_PROPERTY_MEMBERS(EDC_RUN_CONFIG_COMMAND_RESULTS_PROPERTIES)

  CExternalDeviceRunConfigCommandResults() = default;
  ~CExternalDeviceRunConfigCommandResults() override = default;
};

}  // namespace configurator
}  // namespace kel
