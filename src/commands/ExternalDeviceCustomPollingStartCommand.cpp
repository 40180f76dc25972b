#include "commands/ExternalDeviceCustomPollingStartCommand.h"

#include "commands/CommandPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceCustomPollingStartCommand"},
                               {"baseClass", "framework.Command"},
                               {"displayName", "Start Custom Polling Command"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

constexpr CommandTagTable kHandleListTags = HandleListTags();

constexpr CommandTagTable kIntervalTags = InputPropertyTags("Interval", "Interval (second)", "u32", "10");
const AttributeDef kIntervalAttributes[] = {
    {Attr::PropertyDescription, "Interval in seconds between executing the test case."}};

const PropertyDef kProperties[] = {
    {CExternalDeviceCustomPollingStartCommand::PROP_HANDLE_LIST,
     kHandleListTags.data(),
     {},
     kDeviceHandleTypes},
    {CExternalDeviceCustomPollingStartCommand::PROP_INTERVAL, kIntervalTags.data(), {}, kIntervalAttributes},
    {CExternalDeviceCustomPollingStartCommand::PROP_ALIAS, kAliasTags.data(), {}, {}},
};

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Start polling for custom test case on external device."},
};

const ClassTable kClassTable = {kClassTags, {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustomPollingStartCommand, ::kel::framework::CCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
