#include "commands/ExternalDeviceGetAllPortsCommand.h"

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

const TagEntry kSessionTags[] = {{"name", "Session"},     {"displayName", "Session Handle"},
                                 {"type", "handle"},      {"default", "0"},
                                 {"minOccurs", "1"},      {"maxOccurs", "1"},
                                 {"category", "input"},   {"onModifyNotifyMode", "none"},
                                 {"isReadOnly", "false"}, {"noSave", "false"},
                                 {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kSessionAttributes[] = {{Attr::ValidHandleTypes, "ExternalDevice,ExternalDeviceSession"}};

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

const TagEntry kWaitTimeTags[] = {{"name", "WaitTime"},    {"displayName", "Wait Time (second)"},
                                  {"type", "u32"},         {"default", "120"},
                                  {"minOccurs", "1"},      {"maxOccurs", "1"},
                                  {"category", "input"},   {"onModifyNotifyMode", "none"},
                                  {"isReadOnly", "false"}, {"noSave", "false"},
                                  {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kWaitTimeAttributes[] = {
    {Attr::PropertyDescription, "Amount of time in seconds to wait before terminate this command."}};

const PropertyDef kProperties[] = {
    {CExternalDeviceGetAllPortsCommand::PROP_SESSION, kSessionTags, {}, kSessionAttributes},
    {CExternalDeviceGetAllPortsCommand::PROP_PORT_NAME_LIST, kPortNameListTags, {}, {}},
    {CExternalDeviceGetAllPortsCommand::PROP_PORT_STATUS_LIST, kPortStatusListTags, {}, {}},
    {CExternalDeviceGetAllPortsCommand::PROP_WAIT_TIME, kWaitTimeTags, {}, kWaitTimeAttributes},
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
