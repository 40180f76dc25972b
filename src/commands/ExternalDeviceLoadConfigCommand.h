#pragma once
// Loads a configuration file from the local file servers onto one session's device. Made by the host's
// sequencer and run on a command task under the task hold.
#include <cstdint>
#include <string>

#include "commands/ExternalDeviceConfigFileCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"

namespace kel {
namespace configurator {

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_LOAD_CONFIG_COMMAND_PROPERTIES(VALUE, LIST)                                                    \
  VALUE(Session, PROP_SESSION, meta::Handle, 0x31021004, SessionInput(), {}, kSessionHandleTypes)          \
  VALUE(SourceFileName, PROP_SOURCE_FILE_NAME, std::string, 0x31021005, Input("Source File Name", ""), {}, \
        {})                                                                                                \
  VALUE(ActiveImmediately, PROP_ACTIVE_IMMEDIATELY, bool, 0x31021006,                                      \
        Input("If Activate Immediately", "false"), {}, {})                                                 \
  VALUE(WaitTime, PROP_WAIT_TIME, uint32_t, 0x31021007, WaitTimeInput("180"), {}, kWaitTimeAttributes)

class EDC_API CExternalDeviceLoadConfigCommand : public CExternalDeviceConfigFileCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31021000;
  EDC_PROPERTY_MEMBERS(EDC_LOAD_CONFIG_COMMAND_PROPERTIES)

  CExternalDeviceLoadConfigCommand();
  ~CExternalDeviceLoadConfigCommand() override = default;

 private:
  void BuildRequest(lynrpc::Message& request, uint32_t sessionId, const std::string& testCase,
                    const std::string& ipAddr) const override;
};

}  // namespace configurator
}  // namespace kel
