#pragma once
// Stops polling the custom test case on the devices of its handle list. Made by the host's sequencer and run
// on a command task under the task hold.
#include <cstdint>

#include "commands/ExternalDeviceBaseCommand.h"
#include "frame/ClassIds.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"
#include "kelhost/Command.h"

namespace kel {
namespace configurator {

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_CUSTOM_POLLING_STOP_COMMAND_PROPERTIES(VALUE, LIST)                                  \
  LIST(HandleList, PROP_HANDLE_LIST, meta::Handle, ids::CUSTOM_POLLING_STOP_COMMAND_HANDLE_LIST, \
       HandleListInput(), {}, kDeviceHandleTypes)

class EDC_API CExternalDeviceCustomPollingStopCommand : public ::kel::framework::CCommand,
                                                        public CExternalDeviceBaseCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = ids::CUSTOM_POLLING_STOP_COMMAND;
  EDC_PROPERTY_MEMBERS(EDC_CUSTOM_POLLING_STOP_COMMAND_PROPERTIES)

  CExternalDeviceCustomPollingStopCommand() = default;
  ~CExternalDeviceCustomPollingStopCommand() override = default;

  // The active project as the only target.
  bool OnInit() override;
  bool DoReset() override { return true; }
  // Raises CCommandErrorException on the first session that fails; earlier sessions keep their state.
  void DoRun() override;
};

}  // namespace configurator
}  // namespace kel
