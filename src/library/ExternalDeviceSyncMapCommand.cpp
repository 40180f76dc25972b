#include "library/ExternalDeviceSyncMapCommand.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceSyncMapCommand"},
                               {"baseClass", "framework.Command"},
                               {"displayName", "Sync User Testcase And Session Profile"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription,
     "Sync user testcase and session profiles to external device template library."},
};

const ClassTable kClassTable = {kClassTags, {}, {}, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceSyncMapCommand, ::kel::framework::CCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
