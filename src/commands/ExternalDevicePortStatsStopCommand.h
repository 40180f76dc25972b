#pragma once
// Stops port-statistics polling on the sessions of its handle list. Made by the host's sequencer and run on a
// command task under the task hold.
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
#define EDC_PORT_STATS_STOP_COMMAND_PROPERTIES(VALUE, LIST)                                  \
  LIST(HandleList, PROP_HANDLE_LIST, meta::Handle, ids::PORT_STATS_STOP_COMMAND_HANDLE_LIST, \
       HandleListInput(), {}, kSessionHandleTypes)

class EDC_API CExternalDevicePortStatsStopCommand : public ::kel::framework::CCommand,
                                                    public CExternalDeviceBaseCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = ids::PORT_STATS_STOP_COMMAND;
  EDC_PROPERTY_MEMBERS(EDC_PORT_STATS_STOP_COMMAND_PROPERTIES)

  CExternalDevicePortStatsStopCommand() = default;
  ~CExternalDevicePortStatsStopCommand() override = default;

  // The active project as the only target.
  bool OnInit() override;
  bool DoReset() override { return true; }
  // Raises CCommandErrorException on the first session that fails; earlier sessions keep their state.
  void DoRun() override;
};

}  // namespace configurator
}  // namespace kel
