/*
 * Makes the results of custom command 3 known to the host by chaining class tags, one relation and
 * a class table into the meta class definition.
 */
#include "results/ExternalDeviceCustom3CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

// Creatable, unlike the base it names, which is registered as abstract and supplies the timestamp
// and the ten columns.
constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceCustom3CommandResults",
                                               "ExternalDeviceCustomCommandBaseResults", kCreatableClass);

constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "ExternalDeviceSession",
                 "ExternalDeviceCustom3CommandResults", "0", "unbounded");
const RelationDef kRelations[] = {
    {CExternalDeviceCustom3CommandResults::REL_PARENT_CONFIG, kParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom3CommandResults, CExternalDeviceCustomCommandBaseResults,
                      kClassTable)

}  // namespace configurator
}  // namespace kel
