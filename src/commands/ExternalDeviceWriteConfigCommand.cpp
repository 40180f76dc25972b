#include "commands/ExternalDeviceWriteConfigCommand.h"

#include "commands/CommandPropertyTags.h"
#include "messaging/DeviceVantorMessages.h"
#include "options/ExternalDeviceOption.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags(
    "ExternalDeviceWriteConfigCommand", "ExternalDevicePassFailCommand", "Write Config", kCreatableClass);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceWriteConfigCommand, EDC_WRITE_CONFIG_COMMAND_PROPERTIES)

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Save configuration file from external device to local."},
};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceWriteConfigCommand, CExternalDevicePassFailCommand, kClassTable)

CExternalDeviceWriteConfigCommand::CExternalDeviceWriteConfigCommand()
    : CExternalDeviceConfigFileCommand(
          {CExternalDeviceOption::WRITE_CONFIG, PROP_SESSION, PROP_FILE_NAME_TO_SAVE, PROP_WAIT_TIME,
           " The destination file to write the configuration to shouldn't be empty.",
           "ExternalDeviceWriteConfigCommand.cpp"}) {}

// The base class provides the session id, test case and address; only the file name and the wait
// time are read from this command's own properties.
void CExternalDeviceWriteConfigCommand::BuildRequest(lynrpc::Message& request, uint32_t sessionId,
                                                     const std::string& testCase,
                                                     const std::string& ipAddr) const {
  // Argument order matters: testCase and ipAddr are both strings, so swapping them would still
  // compile. LOCALHOST goes before ipAddr.
  BuildWriteConfigMessage(request, sessionId, testCase, CExternalDeviceOption::LOCALHOST, ipAddr,
                          GetFileNameToSave(), GetWaitTime());
}

}  // namespace configurator
}  // namespace kel
