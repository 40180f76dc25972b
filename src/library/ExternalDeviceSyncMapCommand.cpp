#include "library/ExternalDeviceSyncMapCommand.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceSyncMapCommand", "framework.Command",
                                               "Sync User Testcase And Session Profile", kCreatableClass);

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription,
     "Sync user testcase and session profiles to external device template library."},
};

const ClassTable kClassTable = {kClassTags.data(), {}, {}, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceSyncMapCommand, ::kel::framework::CCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
