#include "commands/ExternalDeviceGetAllPortsCommand.h"

#include "commands/CommandPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceGetAllPortsCommand"},
                               {"baseClass", "ExternalDevicePassFailCommand"},
                               {"displayName", "Get Ports"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const TagEntry kPortNameListTags[] = {{"name", "PortNameList"},
                                      {"displayName", "Port Name List"},
                                      {"type", "string"},
                                      {"minOccurs", "0"},
                                      {"maxOccurs", "unbounded"},
                                      {"category", "output"},
                                      {"onModifyNotifyMode", "instant"},
                                      {"isReadOnly", "true"},
                                      {"noSave", "true"},
                                      {"isInternal", "false"},
                                      {nullptr, nullptr}};

const TagEntry kPortStatusListTags[] = {{"name", "PortStatusList"},
                                        {"displayName", " Status of Port"},
                                        {"type", "string"},
                                        {"minOccurs", "0"},
                                        {"maxOccurs", "unbounded"},
                                        {"category", "output"},
                                        {"onModifyNotifyMode", "instant"},
                                        {"isReadOnly", "true"},
                                        {"noSave", "true"},
                                        {"isInternal", "false"},
                                        {nullptr, nullptr}};

constexpr CommandTagTable kWaitTimeTags = WaitTimeTags("120");

const PropertyDef kProperties[] = {
    {CExternalDeviceGetAllPortsCommand::PROP_SESSION, kSessionTags.data(), {}, kSessionHandleTypes},
    {CExternalDeviceGetAllPortsCommand::PROP_PORT_NAME_LIST, kPortNameListTags, {}, {}},
    {CExternalDeviceGetAllPortsCommand::PROP_PORT_STATUS_LIST, kPortStatusListTags, {}, {}},
    {CExternalDeviceGetAllPortsCommand::PROP_WAIT_TIME, kWaitTimeTags.data(), {}, kWaitTimeAttributes},
};

const AttributeDef kClassAttributes[] = {
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Get ports information from external device."},
};

const ClassTable kClassTable = {kClassTags, {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceGetAllPortsCommand, CExternalDevicePassFailCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
