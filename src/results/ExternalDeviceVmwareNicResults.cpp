#include "results/ExternalDeviceVmwareNicResults.h"

#include <string>

#include "results/ResultPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDeviceVmwareNicResults;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDeviceVmwareNicResults", "framework.Result", kCreatableClass, kDutRoot);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceVmwareNicResults, EDC_VMWARE_NIC_RESULTS_PROPERTIES)

constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "core.ExternalDevicePort", "ExternalDeviceVmwareNicResults",
                 "0", "unbounded");
constexpr RelationTagTable kResultParentConfigTags =
    RelationTags("ResultParentConfig", "ResultChild", "core.ExternalDevicePort",
                 "ExternalDeviceVmwareNicResults", "0", "unbounded");
const RelationDef kRelations[] = {{Self::REL_PARENT_CONFIG, kParentConfigTags.data()},
                                  {Self::REL_RESULT_PARENT_CONFIG, kResultParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceVmwareNicResults, ::kel::framework::CResult, kClassTable)

std::string CExternalDeviceVmwareNicResults::GetNameTail() const {
  // The leading space lets the tail be appended directly: id 3 gives " (VMware NIC: 3)".
  return " (VMware NIC: " + std::to_string(GetNicId()) + ")";
}

}  // namespace configurator
}  // namespace kel
