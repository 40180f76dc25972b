#include "results/ExternalDevicePortResults.h"

#include "results/ResultPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDevicePortResults;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDevicePortResults", "framework.Result", kCreatableClass, kDutRoot);

EDC_PROPERTY_DEFS(kProperties, CExternalDevicePortResults, EDC_PORT_RESULTS_PROPERTIES)

constexpr RelationTagTable kParentPortTags = RelationTags(
    "ParentPort", "ParentChild", "core.ExternalDevicePort", "ExternalDevicePortResults", "0", "unbounded");
// Second link to the same port class, of kind ResultChild next to the ParentChild link above; each
// has its own relation id.
constexpr RelationTagTable kResultParentPortTags =
    RelationTags("ResultParentPort", "ResultChild", "core.ExternalDevicePort", "ExternalDevicePortResults",
                 "0", "unbounded");
const RelationDef kRelations[] = {{Self::REL_PARENT_PORT, kParentPortTags.data()},
                                  {Self::REL_RESULT_PARENT_PORT, kResultParentPortTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDevicePortResults, ::kel::framework::CResult, kClassTable)

}  // namespace configurator
}  // namespace kel
