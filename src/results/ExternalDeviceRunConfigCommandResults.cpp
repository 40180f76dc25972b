/*
 * Registers the results of a recorded-file run, which extend the shared command columns with the
 * input file's name and belong to a dummy device instead of a session.
 */
#include "results/ExternalDeviceRunConfigCommandResults.h"

#include "results/ResultPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDeviceRunConfigCommandResults;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceRunConfigCommandResults",
                                               "ExternalDeviceCustomCommandBaseResults", kCreatableClass);

// Names the file, it is not a measured value: no result attributes.
constexpr ResultTagTable kInputFileNameTags =
    ResultPropertyTags("InputFileName", "Input File Name", "string", "");

// Lists only the added property; the timestamp and columns remain in the base class's table under
// their own ids.
const PropertyDef kProperties[] = {
    {Self::PROP_INPUT_FILE_NAME, kInputFileNameTags.data(), {}, {}},
};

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
