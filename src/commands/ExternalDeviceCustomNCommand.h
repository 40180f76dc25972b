#pragma once
// Custom command N (N = 1 ... 10): runs the test case mapped to CUSTOM<N> and keeps the reply's columns in
// ExternalDeviceCustom<N>CommandResults. Made by the host's sequencer and run on a command task under the
// task hold. The ten commands differ only in N, so they are one template.
#include <cstdint>

#include "commands/ExternalDeviceCustomBaseCommand.h"
#include "frame/CommandTypes.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "results/ExternalDeviceCustomNCommandResults.h"

namespace kel {
namespace configurator {

template <unsigned N>
class EDC_API CExternalDeviceCustomNCommand : public CExternalDeviceCustomBaseCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31024000 + ((N - 1) << 12);
  static constexpr uint8_t COMMAND_TYPE = CommandTypes::CUSTOM1 + (N - 1);
  using Results = CExternalDeviceCustomNCommandResults<N>;

  CExternalDeviceCustomNCommand() = default;
  ~CExternalDeviceCustomNCommand() override = default;

  // The base's defaults, and the user's alias of the command type when the project has its options object.
  bool OnInit() override;
  // Runs the command type's test case and keeps the columns in Results.
  bool DoPassFailRun() override;
};

// CExternalDeviceCustom1Command ... CExternalDeviceCustom10Command.
EDC_DECLARE_CUSTOM_CLASSES(CExternalDeviceCustomNCommand, Command)

}  // namespace configurator
}  // namespace kel
