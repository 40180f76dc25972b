#pragma once
// Saves one session's device configuration to a local file through the file servers. Made by the host's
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
#define EDC_WRITE_CONFIG_COMMAND_PROPERTIES(VALUE, LIST)                                          \
  VALUE(Session, PROP_SESSION, meta::Handle, 0x31022004, SessionInput(), {}, kSessionHandleTypes) \
  VALUE(FileNameToSave, PROP_FILE_NAME_TO_SAVE, std::string, 0x31022005,                          \
        Input("Destination File To Write The Configuration To", ""), {}, {})                      \
  VALUE(WaitTime, PROP_WAIT_TIME, uint32_t, 0x31022006, WaitTimeInput("180"), {}, kWaitTimeAttributes)

class EDC_API CExternalDeviceWriteConfigCommand : public CExternalDeviceConfigFileCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31022000;
  EDC_PROPERTY_MEMBERS(EDC_WRITE_CONFIG_COMMAND_PROPERTIES)

  CExternalDeviceWriteConfigCommand();
  ~CExternalDeviceWriteConfigCommand() override = default;

 private:
  void BuildRequest(lynrpc::Message& request, uint32_t sessionId, const std::string& testCase,
                    const std::string& ipAddr) const override;
};

}  // namespace configurator
}  // namespace kel
