/*
 * Gives the host the class description for custom command 8 results: a name, the base that
 * provides the columns, and the relation to the owning session.
 */
#include "results/ExternalDeviceCustom8CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceCustom8CommandResults",
                                               "ExternalDeviceCustomCommandBaseResults", kCreatableClass);

// The parent and child are given by class name as text, so the compiler does not notice a
// misspelling or a rename made elsewhere.
constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "ExternalDeviceSession",
                 "ExternalDeviceCustom8CommandResults", "0", "unbounded");
const RelationDef kRelations[] = {
    {CExternalDeviceCustom8CommandResults::REL_PARENT_CONFIG, kParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom8CommandResults, CExternalDeviceCustomCommandBaseResults,
                      kClassTable)

}  // namespace configurator
}  // namespace kel
