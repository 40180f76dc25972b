/*
 * Declares custom command 5 results to the host as their own class, so that they are told apart
 * from other commands' results although the columns are the same.
 */
#include "results/ExternalDeviceCustom5CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceCustom5CommandResults",
                                               "ExternalDeviceCustomCommandBaseResults", kCreatableClass);

// Ties the results to the session as parent; the separate ResultChild relation to the session is
// declared once, in the base class.
constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "ExternalDeviceSession",
                 "ExternalDeviceCustom5CommandResults", "0", "unbounded");
const RelationDef kRelations[] = {
    {CExternalDeviceCustom5CommandResults::REL_PARENT_CONFIG, kParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom5CommandResults, CExternalDeviceCustomCommandBaseResults,
                      kClassTable)

}  // namespace configurator
}  // namespace kel
