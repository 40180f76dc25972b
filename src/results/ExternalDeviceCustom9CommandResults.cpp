/*
 * Connects the custom command 9 results class to the host's metadata, leaving the columns and the
 * code that fills them to the base class.
 */
#include "results/ExternalDeviceCustom9CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceCustom9CommandResults",
                                               "ExternalDeviceCustomCommandBaseResults", kCreatableClass);

constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "ExternalDeviceSession",
                 "ExternalDeviceCustom9CommandResults", "0", "unbounded");
// Pairs the numeric relation id from the class with its textual tags; the id lies in this class's
// own range, 0x3100F001 after CLASS_ID 0x3100F000.
const RelationDef kRelations[] = {
    {CExternalDeviceCustom9CommandResults::REL_PARENT_CONFIG, kParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom9CommandResults, CExternalDeviceCustomCommandBaseResults,
                      kClassTable)

}  // namespace configurator
}  // namespace kel
