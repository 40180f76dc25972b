#pragma once
// Starts polling the custom test case on the devices of its handle list. Made by the host's sequencer and run
// on a command task under the task hold.
#include <cstdint>
#include <string>

#include "commands/ExternalDeviceBaseCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"
#include "kelhost/Command.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceCustomPollingStartCommand : public ::kel::framework::CCommand,
                                                         public CExternalDeviceBaseCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31030000;
  static constexpr ::kel::framework::PropId PROP_HANDLE_LIST = 0x31030004;
  static constexpr ::kel::framework::PropId PROP_INTERVAL = 0x31030005;
  static constexpr ::kel::framework::PropId PROP_ALIAS = 0x31030006;

  CExternalDeviceCustomPollingStartCommand() = default;
  ~CExternalDeviceCustomPollingStartCommand() override = default;

  // The active project as the only target; Alias from the options.
  bool OnInit() override;
  // Refuses an Interval whose milliseconds do not fit the request.
  bool Validate(::kel::framework::CBaseValidationContext& ctx) override;
  bool DoReset() override { return true; }
  // Raises CCommandErrorException on the first session that fails; earlier sessions keep their state.
  void DoRun() override;

  EDC_COLLECTION_ACCESSORS(HandleList, uint32_t, PROP_HANDLE_LIST)
  EDC_PROPERTY_ACCESSORS(Interval, uint32_t, PROP_INTERVAL)
  EDC_PROPERTY_ACCESSORS(Alias, std::string, PROP_ALIAS)
};

}  // namespace configurator
}  // namespace kel
