#include "library/ExternalDeviceDeleteTypeCommand.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceDeleteTypeCommand"},
                               {"baseClass", "framework.Command"},
                               {"displayName", "Delete an External Device Type"},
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

const PropertyDef kProperties[] = {
    {CExternalDeviceDeleteTypeCommand::PROP_EXTERNAL_DEVICE_TYPE, kExternalDeviceTypeTags, {}, {}},
};

const ClassTable kClassTable = {kClassTags, {}, kProperties, {}, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceDeleteTypeCommand, ::kel::framework::CCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
