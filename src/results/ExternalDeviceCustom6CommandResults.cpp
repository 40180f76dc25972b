/*
 * Publishes the metadata of the custom command 6 results class, whose only addition to the
 * inherited timestamp and columns is its ParentConfig relation to the session.
 */
#include "results/ExternalDeviceCustom6CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceCustom6CommandResults",
                                               "ExternalDeviceCustomCommandBaseResults", kCreatableClass);

constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "ExternalDeviceSession",
                 "ExternalDeviceCustom6CommandResults", "0", "unbounded");
const RelationDef kRelations[] = {
    {CExternalDeviceCustom6CommandResults::REL_PARENT_CONFIG, kParentConfigTags.data()}};

// The tables are linked by address, not copied into this initializer, so the tag arrays stay at
// namespace scope rather than inside a function.
const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom6CommandResults, CExternalDeviceCustomCommandBaseResults,
                      kClassTable)

}  // namespace configurator
}  // namespace kel
