#pragma once
// Stops polling the custom test case on the devices of its handle list. Made by the host's sequencer and run
// on a command task under the task hold.
#include <cstdint>

#include "commands/ExternalDeviceBaseCommand.h"
#include "frame/ClassIds.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"
#include "kelhost/Command.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceCustomPollingStopCommand : public ::kel::framework::CCommand,
                                                        public CExternalDeviceBaseCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = ids::CUSTOM_POLLING_STOP_COMMAND;
  static constexpr ::kel::framework::PropId PROP_HANDLE_LIST = ids::CUSTOM_POLLING_STOP_COMMAND_HANDLE_LIST;

  CExternalDeviceCustomPollingStopCommand() = default;
  ~CExternalDeviceCustomPollingStopCommand() override = default;

  // The active project as the only target.
  bool OnInit() override;
  bool DoReset() override { return true; }
  // Raises CCommandErrorException on the first session that fails; earlier sessions keep their state.
  void DoRun() override;

  EDC_COLLECTION_ACCESSORS(HandleList, uint32_t, PROP_HANDLE_LIST)
};

}  // namespace configurator
}  // namespace kel
