#pragma once
// The device behind run-recorded-file commands: a project child linked to its command by CommandConfigMap,
// with one dummy session made together with it. Used under the task hold.
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "kelhost/ExternalDevice.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDummyDevice : public ::kel::core::CExternalDevice {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31013000;
  static constexpr ::kel::framework::PropId REL_PARENT_PROJECT = 0x31013001;
  static constexpr ::kel::framework::PropId REL_COMMAND_CONFIG_MAP = 0x31013002;

  CExternalDummyDevice() = default;
  ~CExternalDummyDevice() override = default;
};

}  // namespace configurator
}  // namespace kel
