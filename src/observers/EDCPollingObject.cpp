#include "observers/EDCPollingObject.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "EDCPollingObject"}, {"baseClass", "EDCObjectObserver"},
                               {"canCreate", "true"},        {"isInternal", "true"},
                               {"noSave", "true"},           {nullptr, nullptr}};

// Every core.ExternalDevice has exactly one.
const TagEntry kParentConfigTags[] = {{"name", "ParentConfig"},
                                      {"type", "ParentChild"},
                                      {"srcClassRef", "core.ExternalDevice"},
                                      {"dstClassRef", "EDCPollingObject"},
                                      {"minOccurs", "1"},
                                      {"maxOccurs", "1"},
                                      {nullptr, nullptr}};
const RelationDef kRelations[] = {{CEDCPollingObject::REL_PARENT_CONFIG, kParentConfigTags}};

const ClassTable kClassTable = {kClassTags, {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CEDCPollingObject, CEDCObjectObserver, kClassTable)

}  // namespace configurator
}  // namespace kel
