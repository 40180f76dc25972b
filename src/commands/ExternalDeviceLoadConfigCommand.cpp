#include "commands/ExternalDeviceLoadConfigCommand.h"

#include "commands/CommandPropertyTags.h"
#include "messaging/DeviceVantorMessages.h"
#include "options/ExternalDeviceOption.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags(
    "ExternalDeviceLoadConfigCommand", "ExternalDevicePassFailCommand", "Load Config", kCreatableClass);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceLoadConfigCommand, EDC_LOAD_CONFIG_COMMAND_PROPERTIES)

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Load a predefined configuration file from local to external device."},
};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, kClassAttributes};

}  // namespace

// The registered parent is the pass/fail command, matching the name in kClassTags, although the
// C++ class derives from CExternalDeviceConfigFileCommand. Change the macro argument and the tag
// together.
EDC_DEFINE_META_CLASS(CExternalDeviceLoadConfigCommand, CExternalDevicePassFailCommand, kClassTable)

CExternalDeviceLoadConfigCommand::CExternalDeviceLoadConfigCommand()
    : CExternalDeviceConfigFileCommand(
          {CExternalDeviceOption::LOAD_CONFIG, PROP_SESSION, PROP_SOURCE_FILE_NAME, PROP_WAIT_TIME,
           " The source file name shouldn't be empty.", "ExternalDeviceLoadConfigCommand.cpp"}) {}

// ActiveImmediately is not among the ids given to the base class, so this override is where it
// enters the run.
void CExternalDeviceLoadConfigCommand::BuildRequest(lynrpc::Message& request, uint32_t sessionId,
                                                    const std::string& testCase,
                                                    const std::string& ipAddr) const {
  // The property values are read when the message is built, so later changes do not reach a
  // request already made. Two adjacent arguments are addresses, the local host first and then
  // ipAddr, and swapping them could go unnoticed by the compiler.
  BuildLoadConfigMessage(request, sessionId, testCase, CExternalDeviceOption::LOCALHOST, ipAddr,
                         GetSourceFileName(), GetActiveImmediately(), GetWaitTime());
}

}  // namespace configurator
}  // namespace kel
