#include "commands/ExternalDeviceCustomPollingStartCommand.h"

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

const TagEntry kHandleListTags[] = {
    {"name", "HandleList"},  {"displayName", "Project, ExternalDevice or ExternalDeviceSession handle list"},
    {"type", "handle"},      {"default", "0"},
    {"minOccurs", "1"},      {"maxOccurs", "unbounded"},
    {"category", "input"},   {"onModifyNotifyMode", "none"},
    {"isReadOnly", "false"}, {"noSave", "false"},
    {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kHandleListAttributes[] = {{Attr::ValidHandleTypes, "ExternalDevice"}};

const TagEntry kIntervalTags[] = {{"name", "Interval"},    {"displayName", "Interval (second)"},
                                  {"type", "u32"},         {"default", "10"},
                                  {"minOccurs", "1"},      {"maxOccurs", "1"},
                                  {"category", "input"},   {"onModifyNotifyMode", "none"},
                                  {"isReadOnly", "false"}, {"noSave", "false"},
                                  {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kIntervalAttributes[] = {
    {Attr::PropertyDescription, "Interval in seconds between executing the test case."}};

const TagEntry kAliasTags[] = {
    {"name", "Alias"},      {"displayName", "Alias"}, {"type", "string"},      {"default", ""},
    {"minOccurs", "1"},     {"maxOccurs", "1"},       {"category", "input"},   {"onModifyNotifyMode", "none"},
    {"isReadOnly", "true"}, {"noSave", "false"},      {"isInternal", "false"}, {nullptr, nullptr}};

const PropertyDef kProperties[] = {
    {CExternalDeviceCustomPollingStartCommand::PROP_HANDLE_LIST, kHandleListTags, {}, kHandleListAttributes},
    {CExternalDeviceCustomPollingStartCommand::PROP_INTERVAL, kIntervalTags, {}, kIntervalAttributes},
    {CExternalDeviceCustomPollingStartCommand::PROP_ALIAS, kAliasTags, {}, {}},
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
