/*
 * Supplies the host with the metadata for custom command 2 results, a creatable variant of the
 * shared column class that differs in its identity and session relation.
 */
#include "results/ExternalDeviceCustom2CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceCustom2CommandResults",
                                               "ExternalDeviceCustomCommandBaseResults", kCreatableClass);

// The child name here repeats the name in kClassTags; rename both together, or the relation names
// a class that is not registered.
constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "ExternalDeviceSession",
                 "ExternalDeviceCustom2CommandResults", "0", "unbounded");
const RelationDef kRelations[] = {
    {CExternalDeviceCustom2CommandResults::REL_PARENT_CONFIG, kParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom2CommandResults, CExternalDeviceCustomCommandBaseResults,
                      kClassTable)

}  // namespace configurator
}  // namespace kel
