#include "results/ExternalDeviceCustom5CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceCustom5CommandResults"},
                               {"baseClass", "ExternalDeviceCustomCommandBaseResults"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const TagEntry kParentConfigTags[] = {{"name", "ParentConfig"},
                                      {"type", "ParentChild"},
                                      {"srcClassRef", "ExternalDeviceSession"},
                                      {"dstClassRef", "ExternalDeviceCustom5CommandResults"},
                                      {"minOccurs", "0"},
                                      {"maxOccurs", "unbounded"},
                                      {nullptr, nullptr}};
const RelationDef kRelations[] = {
    {CExternalDeviceCustom5CommandResults::REL_PARENT_CONFIG, kParentConfigTags}};

const ClassTable kClassTable = {kClassTags, {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom5CommandResults, CExternalDeviceCustomCommandBaseResults,
                      kClassTable)

}  // namespace configurator
}  // namespace kel
