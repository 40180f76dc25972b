#include "results/ExternalDeviceCustom10CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceCustom10CommandResults"},
                               {"baseClass", "ExternalDeviceCustomCommandBaseResults"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const TagEntry kParentConfigTags[] = {{"name", "ParentConfig"},
                                      {"type", "ParentChild"},
                                      {"srcClassRef", "ExternalDeviceSession"},
                                      {"dstClassRef", "ExternalDeviceCustom10CommandResults"},
                                      {"minOccurs", "0"},
                                      {"maxOccurs", "unbounded"},
                                      {nullptr, nullptr}};
const RelationDef kRelations[] = {
    {CExternalDeviceCustom10CommandResults::REL_PARENT_CONFIG, kParentConfigTags}};

const ClassTable kClassTable = {kClassTags, {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom10CommandResults, CExternalDeviceCustomCommandBaseResults,
                      kClassTable)

}  // namespace configurator
}  // namespace kel
