#pragma once
// Starts polling the custom test case on the devices of its handle list. Made by the host's sequencer and run
// on a command task under the task hold.
#include <cstdint>
#include <string>

#include "commands/ExternalDeviceBaseCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"
#include "kelhost/Command.h"

namespace kel {
namespace configurator {

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_CUSTOM_POLLING_START_COMMAND_PROPERTIES(VALUE, LIST)                                          \
  LIST(HandleList, PROP_HANDLE_LIST, meta::Handle, 0x31030004, HandleListInput(), {}, kDeviceHandleTypes) \
  VALUE(Interval, PROP_INTERVAL, uint32_t, 0x31030005, Input("Interval (second)", "10"), {},              \
        Description("Interval in seconds between executing the test case."))                              \
  VALUE(Alias, PROP_ALIAS, std::string, 0x31030006, AliasInput(), {}, {})

class EDC_API CExternalDeviceCustomPollingStartCommand : public ::kel::framework::CCommand,
                                                         public CExternalDeviceBaseCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31030000;
  EDC_PROPERTY_MEMBERS(EDC_CUSTOM_POLLING_START_COMMAND_PROPERTIES)

  CExternalDeviceCustomPollingStartCommand() = default;
  ~CExternalDeviceCustomPollingStartCommand() override = default;

  // The active project as the only target; Alias from the options.
  bool OnInit() override;
  // Refuses an Interval whose milliseconds do not fit the request.
  bool Validate(::kel::framework::CBaseValidationContext& ctx) override;
  bool DoReset() override { return true; }
  // Raises CCommandErrorException on the first session that fails; earlier sessions keep their state.
  void DoRun() override;
};

}  // namespace configurator
}  // namespace kel
