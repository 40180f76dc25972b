#include "results/ExternalDeviceVmwareCpuResults.h"

#include <string>

#include "results/ResultPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDeviceVmwareCpuResults;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDeviceVmwareCpuResults", "framework.Result", kCreatableClass, kDutRoot);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceVmwareCpuResults, EDC_VMWARE_CPU_RESULTS_PROPERTIES)

constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "core.ExternalDevicePort", "ExternalDeviceVmwareCpuResults",
                 "0", "unbounded");
// Parent and child match the relation above; only the relation's name and kind differ, and both
// are registered under separate ids.
constexpr RelationTagTable kResultParentConfigTags =
    RelationTags("ResultParentConfig", "ResultChild", "core.ExternalDevicePort",
                 "ExternalDeviceVmwareCpuResults", "0", "unbounded");
const RelationDef kRelations[] = {{Self::REL_PARENT_CONFIG, kParentConfigTags.data()},
                                  {Self::REL_RESULT_PARENT_CONFIG, kResultParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceVmwareCpuResults, ::kel::framework::CResult, kClassTable)

std::string CExternalDeviceVmwareCpuResults::GetNameTail() const {
  // The leading space lets the text be appended straight to a name: CPU id 3 gives " (VMware CPU:
  // 3)". The id is read at call time, so the suffix follows a later change of it.
  return " (VMware CPU: " + std::to_string(GetCpuId()) + ")";
}

}  // namespace configurator
}  // namespace kel
