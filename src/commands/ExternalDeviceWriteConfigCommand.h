#pragma once
// Saves one session's device configuration to a local file through the file servers. Made by the host's
// sequencer and run on a command task under the task hold.
#include <cstdint>
#include <string>

#include "commands/ExternalDeviceConfigFileCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceWriteConfigCommand : public CExternalDeviceConfigFileCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31022000;
  static constexpr ::kel::framework::PropId PROP_SESSION = 0x31022004;
  static constexpr ::kel::framework::PropId PROP_FILE_NAME_TO_SAVE = 0x31022005;
  static constexpr ::kel::framework::PropId PROP_WAIT_TIME = 0x31022006;

  CExternalDeviceWriteConfigCommand();
  ~CExternalDeviceWriteConfigCommand() override = default;

  EDC_PROPERTY_ACCESSORS(Session, ::kel::framework::StcHandle, PROP_SESSION)
  EDC_PROPERTY_ACCESSORS(FileNameToSave, std::string, PROP_FILE_NAME_TO_SAVE)
  EDC_PROPERTY_ACCESSORS(WaitTime, uint32_t, PROP_WAIT_TIME)

 private:
  void BuildRequest(lynrpc::Message& request, uint32_t sessionId, const std::string& testCase,
                    const std::string& ipAddr) const override;
};

}  // namespace configurator
}  // namespace kel
