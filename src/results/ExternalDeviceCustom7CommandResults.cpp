#include "results/ExternalDeviceCustom7CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceCustom7CommandResults"},
                               {"baseClass", "ExternalDeviceCustomCommandBaseResults"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const TagEntry kParentConfigTags[] = {{"name", "ParentConfig"},
                                      {"type", "ParentChild"},
                                      {"srcClassRef", "ExternalDeviceSession"},
                                      {"dstClassRef", "ExternalDeviceCustom7CommandResults"},
                                      {"minOccurs", "0"},
                                      {"maxOccurs", "unbounded"},
                                      {nullptr, nullptr}};
const RelationDef kRelations[] = {
    {CExternalDeviceCustom7CommandResults::REL_PARENT_CONFIG, kParentConfigTags}};

const ClassTable kClassTable = {kClassTags, {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom7CommandResults, CExternalDeviceCustomCommandBaseResults,
                      kClassTable)

}  // namespace configurator
}  // namespace kel
