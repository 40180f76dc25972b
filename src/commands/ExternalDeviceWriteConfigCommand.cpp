#include "commands/ExternalDeviceWriteConfigCommand.h"

#include "commands/CommandPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags(
    "ExternalDeviceWriteConfigCommand", "ExternalDevicePassFailCommand", "Write Config", kCreatableClass);

constexpr CommandTagTable kFileNameToSaveTags =
    InputPropertyTags("FileNameToSave", "Destination File To Write The Configuration To", "string", "");

constexpr CommandTagTable kWaitTimeTags = WaitTimeTags("180");

const PropertyDef kProperties[] = {
    {CExternalDeviceWriteConfigCommand::PROP_SESSION, kSessionTags.data(), {}, kSessionHandleTypes},
    {CExternalDeviceWriteConfigCommand::PROP_FILE_NAME_TO_SAVE, kFileNameToSaveTags.data(), {}, {}},
    {CExternalDeviceWriteConfigCommand::PROP_WAIT_TIME, kWaitTimeTags.data(), {}, kWaitTimeAttributes},
};

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Save configuration file from external device to local."},
};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceWriteConfigCommand, CExternalDevicePassFailCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
