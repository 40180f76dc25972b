/*
 * Registers the custom polling results as a creatable class that reuses the command columns, so
 * polled replies can be stored through the same base class methods.
 */
#include "results/ExternalDeviceCustomPollingCommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceCustomPollingCommandResults",
                                               "ExternalDeviceCustomCommandBaseResults", kCreatableClass);

// Same shape as the relations of the numbered command results, but under its own class name and
// id, which keeps polled values apart from command replies.
constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "ExternalDeviceSession",
                 "ExternalDeviceCustomPollingCommandResults", "0", "unbounded");
const RelationDef kRelations[] = {
    {CExternalDeviceCustomPollingCommandResults::REL_PARENT_CONFIG, kParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustomPollingCommandResults, CExternalDeviceCustomCommandBaseResults,
                      kClassTable)

}  // namespace configurator
}  // namespace kel
