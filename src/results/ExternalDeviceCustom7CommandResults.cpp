/*
 * Registers custom command 7 results as a creatable class below the shared column base, with a
 * session as the parent in its one relation.
 */
#include "results/ExternalDeviceCustom7CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceCustom7CommandResults",
                                               "ExternalDeviceCustomCommandBaseResults", kCreatableClass);

constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "ExternalDeviceSession",
                 "ExternalDeviceCustom7CommandResults", "0", "unbounded");
const RelationDef kRelations[] = {
    {CExternalDeviceCustom7CommandResults::REL_PARENT_CONFIG, kParentConfigTags.data()}};

// Only the relation slot is filled besides the class tags; the property slot stays empty since the
// column properties are defined in the base class's table.
const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom7CommandResults, CExternalDeviceCustomCommandBaseResults,
                      kClassTable)

}  // namespace configurator
}  // namespace kel
