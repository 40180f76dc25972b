#include "results/ExternalDeviceRunConfigCommandResults.h"

#include "results/ResultPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDeviceRunConfigCommandResults;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceRunConfigCommandResults",
                                               "ExternalDeviceCustomCommandBaseResults", kCreatableClass);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceRunConfigCommandResults,
                  EDC_RUN_CONFIG_COMMAND_RESULTS_PROPERTIES)

constexpr RelationTagTable kParentConfigTags = RelationTags(
    "ParentConfig", "ParentChild", "ExternalDummyDevice", "ExternalDeviceRunConfigCommandResults", "0", "1");
// The base class's relation of the same name points to a session, so this class declares one of
// its own, with a separate id, that points to the dummy device.
constexpr RelationTagTable kResultParentConfigTags =
    RelationTags("ResultParentConfig", "ResultChild", "ExternalDummyDevice",
                 "ExternalDeviceRunConfigCommandResults", "0", "1");
const RelationDef kRelations[] = {{Self::REL_PARENT_CONFIG, kParentConfigTags.data()},
                                  {Self::REL_RESULT_PARENT_CONFIG, kResultParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceRunConfigCommandResults, CExternalDeviceCustomCommandBaseResults,
                      kClassTable)

}  // namespace configurator
}  // namespace kel
