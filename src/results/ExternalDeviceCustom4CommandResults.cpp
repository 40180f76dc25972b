/*
 * Builds the static metadata that lets the host create custom command 4 results under a session,
 * with storage and column handling left to the base class.
 */
#include "results/ExternalDeviceCustom4CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceCustom4CommandResults",
                                               "ExternalDeviceCustomCommandBaseResults", kCreatableClass);

constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "ExternalDeviceSession",
                 "ExternalDeviceCustom4CommandResults", "0", "unbounded");
const RelationDef kRelations[] = {
    {CExternalDeviceCustom4CommandResults::REL_PARENT_CONFIG, kParentConfigTags.data()}};

// No properties are listed because a column added here would be unknown to the index arithmetic in
// the base class's SetCustomizedResult.
const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom4CommandResults, CExternalDeviceCustomCommandBaseResults,
                      kClassTable)

}  // namespace configurator
}  // namespace kel
