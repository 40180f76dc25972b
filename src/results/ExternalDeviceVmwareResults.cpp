#include "results/ExternalDeviceVmwareResults.h"

#include "results/ResultPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDeviceVmwareResults;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDeviceVmwareResults", "framework.Result", kCreatableClass, kDutRoot);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceVmwareResults, EDC_VMWARE_RESULTS_PROPERTIES)

constexpr RelationTagTable kParentPortTags = RelationTags(
    "ParentPort", "ParentChild", "core.ExternalDevicePort", "ExternalDeviceVmwareResults", "0", "unbounded");
// Same two classes as above, but of type ResultChild. A lookup by ResultChild finds an object only
// after it has been added through this relation.
constexpr RelationTagTable kResultParentPortTags =
    RelationTags("ResultParentPort", "ResultChild", "core.ExternalDevicePort", "ExternalDeviceVmwareResults",
                 "0", "unbounded");
const RelationDef kRelations[] = {{Self::REL_PARENT_PORT, kParentPortTags.data()},
                                  {Self::REL_RESULT_PARENT_PORT, kResultParentPortTags.data()}};

// The empty second slot is the place for enumerations, which this class does not have.
const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, kRelations, {}};

}  // namespace

// The base class is stated here, in the header and as text in the class tags, so changing it means
// changing all three.
EDC_DEFINE_META_CLASS(CExternalDeviceVmwareResults, ::kel::framework::CResult, kClassTable)

}  // namespace configurator
}  // namespace kel
