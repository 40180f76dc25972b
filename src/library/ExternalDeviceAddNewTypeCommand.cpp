#include "library/ExternalDeviceAddNewTypeCommand.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDeviceAddNewTypeCommand;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceAddNewTypeCommand"},
                               {"baseClass", "framework.Command"},
                               {"displayName", "Add New External Device Type"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const TagEntry kExternalDeviceTypeTags[] = {{"name", "ExternalDeviceType"},
                                            {"displayName", "External Device Type"},
                                            {"type", "string"},
                                            {"default", ""},
                                            {"minOccurs", "1"},
                                            {"maxOccurs", "1"},
                                            {"category", "input"},
                                            {"onModifyNotifyMode", "none"},
                                            {nullptr, nullptr}};

const TagEntry kInheritFromTags[] = {
    {"name", "InheritFrom"}, {"displayName", "External Device Type Which This New Type Inherit From"},
    {"type", "string"},      {"default", ""},
    {"minOccurs", "1"},      {"maxOccurs", "1"},
    {"category", "input"},   {"onModifyNotifyMode", "none"},
    {nullptr, nullptr}};

const TagEntry kSessionProfileRefTags[] = {{"name", "SessionProfileRef"},
                                           {"displayName", "Session profile reference"},
                                           {"type", "string"},
                                           {"default", ""},
                                           {"minOccurs", "0"},
                                           {"maxOccurs", "unbounded"},
                                           {"category", "input"},
                                           {"onModifyNotifyMode", "none"},
                                           {nullptr, nullptr}};

const PropertyDef kProperties[] = {
    {Self::PROP_EXTERNAL_DEVICE_TYPE, kExternalDeviceTypeTags, {}, {}},
    {Self::PROP_INHERIT_FROM, kInheritFromTags, {}, {}},
    {Self::PROP_SESSION_PROFILE_REF, kSessionProfileRefTags, {}, {}},
};

const ClassTable kClassTable = {kClassTags, {}, kProperties, {}, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceAddNewTypeCommand, ::kel::framework::CCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
