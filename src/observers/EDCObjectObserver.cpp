#include "observers/EDCObjectObserver.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "EDCObjectObserver"}, {"baseClass", "framework.Scriptable"},
                               {"canCreate", "false"},        {"isInternal", "true"},
                               {"noSave", "false"},           {nullptr, nullptr}};

const MetaEnumerationEntry kEnumStateEntries[] = {
    {"STOPPED", "Stopped", 0},
    {"RUNNING", "Running", 1},
    {"PENDING_START", "Pending start", 2},
    {"PENDING_STOP", "Pending stop", 3},
};

const EnumDef kEnumerations[] = {{"EnumState", kEnumStateEntries}};

const TagEntry kStatusTags[] = {{"name", "Status"},     {"displayName", "Status"},
                                {"type", "u8"},         {"default", "STOPPED"},
                                {"minOccurs", "1"},     {"maxOccurs", "1"},
                                {"category", "state"},  {"onModifyNotifyMode", "queued"},
                                {"isReadOnly", "true"}, {"noSave", "true"},
                                {nullptr, nullptr}};

const PropertyDef kProperties[] = {
    {CEDCObjectObserver::PROP_STATUS, kStatusTags, {"EnumState"}, {}},
};

const ClassTable kClassTable = {kClassTags, kEnumerations, kProperties, {}, {}};

}  // namespace

EDC_DEFINE_ABSTRACT_META_CLASS(CEDCObjectObserver, ::kel::framework::CScriptable, kClassTable)

}  // namespace configurator
}  // namespace kel
