#include "library/ExternalDeviceDeleteTypeCommand.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceDeleteTypeCommand", "framework.Command",
                                               "Delete an External Device Type", kCreatableClass);

constexpr SparsePropertyTagTable kExternalDeviceTypeTags =
    SparsePropertyTags("ExternalDeviceType", "External Device Type", "string", "", "1", "1", "input", "none");

const PropertyDef kProperties[] = {
    {CExternalDeviceDeleteTypeCommand::PROP_EXTERNAL_DEVICE_TYPE, kExternalDeviceTypeTags.data(), {}, {}},
};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceDeleteTypeCommand, ::kel::framework::CCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
