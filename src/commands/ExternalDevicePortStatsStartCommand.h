#pragma once
// Starts port-statistics polling on the sessions of its handle list. Made by the host's sequencer and run on
// a command task under the task hold.
#include <cstdint>

#include "commands/ExternalDeviceBaseCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"
#include "kelhost/Command.h"

namespace kel {
namespace configurator {

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_PORT_STATS_START_COMMAND_PROPERTIES(VALUE, LIST) \
  LIST(HandleList, PROP_HANDLE_LIST, meta::Handle, 0x3102E004, HandleListInput(), {}, kSessionHandleTypes)

class EDC_API CExternalDevicePortStatsStartCommand : public ::kel::framework::CCommand,
                                                     public CExternalDeviceBaseCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x3102E000;
  EDC_PROPERTY_MEMBERS(EDC_PORT_STATS_START_COMMAND_PROPERTIES)

  CExternalDevicePortStatsStartCommand() = default;
  ~CExternalDevicePortStatsStartCommand() override = default;

  // The active project as the only target.
  bool OnInit() override;
  bool DoReset() override { return true; }
  // Raises CCommandErrorException on the first session that fails; earlier sessions keep their state.
  void DoRun() override;
};

}  // namespace configurator
}  // namespace kel
