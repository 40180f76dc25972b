#pragma once
// Loads a configuration file from the local file servers onto one session's device. Made by the host's
// sequencer and run on a command task under the task hold.
#include <cstdint>
#include <string>

#include "commands/ExternalDeviceConfigFileCommand.h"
#include "frame/MetaRegistrar.h"

namespace kel {
namespace configurator {

class CExternalDeviceLoadConfigCommand : public CExternalDeviceConfigFileCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31021000;
  static constexpr ::kel::framework::PropId PROP_SESSION = 0x31021004;
  static constexpr ::kel::framework::PropId PROP_SOURCE_FILE_NAME = 0x31021005;
  static constexpr ::kel::framework::PropId PROP_ACTIVE_IMMEDIATELY = 0x31021006;
  static constexpr ::kel::framework::PropId PROP_WAIT_TIME = 0x31021007;

  CExternalDeviceLoadConfigCommand();
  ~CExternalDeviceLoadConfigCommand() override = default;

  void SetSession(::kel::framework::StcHandle value) { Set(PROP_SESSION, value); }
  ::kel::framework::StcHandle GetSession() const { return Get<::kel::framework::StcHandle>(PROP_SESSION); }
  void SetSourceFileName(const std::string& value) { Set(PROP_SOURCE_FILE_NAME, value); }
  std::string GetSourceFileName() const { return Get<std::string>(PROP_SOURCE_FILE_NAME); }
  void SetActiveImmediately(bool value) { Set(PROP_ACTIVE_IMMEDIATELY, value); }
  bool GetActiveImmediately() const { return Get<bool>(PROP_ACTIVE_IMMEDIATELY); }
  void SetWaitTime(uint32_t value) { Set(PROP_WAIT_TIME, value); }
  uint32_t GetWaitTime() const { return Get<uint32_t>(PROP_WAIT_TIME); }

 private:
  void BuildRequest(lynrpc::Message& request, uint32_t sessionId, const std::string& testCase,
                    const std::string& ipAddr) const override;
};

}  // namespace configurator
}  // namespace kel
