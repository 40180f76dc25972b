#include "library/ExternalDeviceAddNewTypeCommand.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDeviceAddNewTypeCommand;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceAddNewTypeCommand", "framework.Command",
                                               "Add New External Device Type", kCreatableClass);

constexpr SparsePropertyTagTable kExternalDeviceTypeTags =
    SparsePropertyTags("ExternalDeviceType", "External Device Type", "string", "", "1", "1", "input", "none");

constexpr SparsePropertyTagTable kInheritFromTags =
    SparsePropertyTags("InheritFrom", "External Device Type Which This New Type Inherit From", "string", "",
                       "1", "1", "input", "none");

constexpr SparsePropertyTagTable kSessionProfileRefTags = SparsePropertyTags(
    "SessionProfileRef", "Session profile reference", "string", "", "0", "unbounded", "input", "none");

const PropertyDef kProperties[] = {
    {Self::PROP_EXTERNAL_DEVICE_TYPE, kExternalDeviceTypeTags.data(), {}, {}},
    {Self::PROP_INHERIT_FROM, kInheritFromTags.data(), {}, {}},
    {Self::PROP_SESSION_PROFILE_REF, kSessionProfileRefTags.data(), {}, {}},
};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceAddNewTypeCommand, ::kel::framework::CCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
