#include "results/ExternalDeviceCustomPollingCommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceCustomPollingCommandResults"},
                               {"baseClass", "ExternalDeviceCustomCommandBaseResults"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const TagEntry kParentConfigTags[] = {{"name", "ParentConfig"},
                                      {"type", "ParentChild"},
                                      {"srcClassRef", "ExternalDeviceSession"},
                                      {"dstClassRef", "ExternalDeviceCustomPollingCommandResults"},
                                      {"minOccurs", "0"},
                                      {"maxOccurs", "unbounded"},
                                      {nullptr, nullptr}};
const RelationDef kRelations[] = {
    {CExternalDeviceCustomPollingCommandResults::REL_PARENT_CONFIG, kParentConfigTags}};

const ClassTable kClassTable = {kClassTags, {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustomPollingCommandResults, CExternalDeviceCustomCommandBaseResults,
                      kClassTable)

}  // namespace configurator
}  // namespace kel
