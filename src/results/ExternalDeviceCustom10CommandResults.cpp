/*
 * Registers the results class of custom command 10 with the host's type system; the columns come
 * from the base class, so just the link to the session is described here.
 */
#include "results/ExternalDeviceCustom10CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceCustom10CommandResults",
                                               "ExternalDeviceCustomCommandBaseResults", kCreatableClass);

constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "ExternalDeviceSession",
                 "ExternalDeviceCustom10CommandResults", "0", "unbounded");
const RelationDef kRelations[] = {
    {CExternalDeviceCustom10CommandResults::REL_PARENT_CONFIG, kParentConfigTags.data()}};

// The empty third slot is the property list; columns are looked up through the ids of the base
// class.
const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom10CommandResults, CExternalDeviceCustomCommandBaseResults,
                      kClassTable)

}  // namespace configurator
}  // namespace kel
