#include "results/ExternalDeviceRunConfigCommandResults.h"

#include "results/ResultPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDeviceRunConfigCommandResults;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceRunConfigCommandResults"},
                               {"baseClass", "ExternalDeviceCustomCommandBaseResults"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

// Names the file, it is not a measured value: no result attributes.
constexpr ResultTagTable kInputFileNameTags =
    ResultPropertyTags("InputFileName", "Input File Name", "string", "");

const PropertyDef kProperties[] = {
    {Self::PROP_INPUT_FILE_NAME, kInputFileNameTags.data(), {}, {}},
};

const TagEntry kParentConfigTags[] = {{"name", "ParentConfig"},
                                      {"type", "ParentChild"},
                                      {"srcClassRef", "ExternalDummyDevice"},
                                      {"dstClassRef", "ExternalDeviceRunConfigCommandResults"},
                                      {"minOccurs", "0"},
                                      {"maxOccurs", "1"},
                                      {nullptr, nullptr}};
const TagEntry kResultParentConfigTags[] = {{"name", "ResultParentConfig"},
                                            {"type", "ResultChild"},
                                            {"srcClassRef", "ExternalDummyDevice"},
                                            {"dstClassRef", "ExternalDeviceRunConfigCommandResults"},
                                            {"minOccurs", "0"},
                                            {"maxOccurs", "1"},
                                            {nullptr, nullptr}};
const RelationDef kRelations[] = {{Self::REL_PARENT_CONFIG, kParentConfigTags},
                                  {Self::REL_RESULT_PARENT_CONFIG, kResultParentConfigTags}};

const ClassTable kClassTable = {kClassTags, {}, kProperties, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceRunConfigCommandResults, CExternalDeviceCustomCommandBaseResults,
                      kClassTable)

}  // namespace configurator
}  // namespace kel
