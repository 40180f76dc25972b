/*
 * Describes the results of custom command 1 to the host as a creatable class that inherits its
 * columns and adds only a parent relation to the session.
 */
#include "results/ExternalDeviceCustom1CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceCustom1CommandResults",
                                               "ExternalDeviceCustomCommandBaseResults", kCreatableClass);

constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "ExternalDeviceSession",
                 "ExternalDeviceCustom1CommandResults", "0", "unbounded");
const RelationDef kRelations[] = {
    {CExternalDeviceCustom1CommandResults::REL_PARENT_CONFIG, kParentConfigTags.data()}};

// Holds pointers into the tag tables above, so those must keep static storage for as long as the
// class is registered.
const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom1CommandResults, CExternalDeviceCustomCommandBaseResults,
                      kClassTable)

}  // namespace configurator
}  // namespace kel
