#pragma once
// Loads a configuration file from the local file servers onto one session's device. Made by the host's
// sequencer and run on a command task under the task hold.
#include <cstdint>
#include <string>

#include "commands/ExternalDeviceConfigFileCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceLoadConfigCommand : public CExternalDeviceConfigFileCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31021000;
  static constexpr ::kel::framework::PropId PROP_SESSION = 0x31021004;
  static constexpr ::kel::framework::PropId PROP_SOURCE_FILE_NAME = 0x31021005;
  static constexpr ::kel::framework::PropId PROP_ACTIVE_IMMEDIATELY = 0x31021006;
  static constexpr ::kel::framework::PropId PROP_WAIT_TIME = 0x31021007;

  CExternalDeviceLoadConfigCommand();
  ~CExternalDeviceLoadConfigCommand() override = default;

  EDC_PROPERTY_ACCESSORS(Session, ::kel::framework::StcHandle, PROP_SESSION)
  EDC_PROPERTY_ACCESSORS(SourceFileName, std::string, PROP_SOURCE_FILE_NAME)
  EDC_PROPERTY_ACCESSORS(ActiveImmediately, bool, PROP_ACTIVE_IMMEDIATELY)
  EDC_PROPERTY_ACCESSORS(WaitTime, uint32_t, PROP_WAIT_TIME)

 private:
  void BuildRequest(lynrpc::Message& request, uint32_t sessionId, const std::string& testCase,
                    const std::string& ipAddr) const override;
};

}  // namespace configurator
}  // namespace kel
