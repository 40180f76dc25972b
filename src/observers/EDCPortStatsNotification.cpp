#include "observers/EDCPortStatsNotification.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "EDCPortStatsNotification"},
                               {"baseClass", "EDCObjectObserver"},
                               {"canCreate", "true"},
                               {"isInternal", "true"},
                               {"noSave", "true"},
                               {nullptr, nullptr}};

// Every ExternalDeviceSession has exactly one.
const TagEntry kParentConfigTags[] = {{"name", "ParentConfig"},
                                      {"type", "ParentChild"},
                                      {"srcClassRef", "ExternalDeviceSession"},
                                      {"dstClassRef", "EDCPortStatsNotification"},
                                      {"minOccurs", "1"},
                                      {"maxOccurs", "1"},
                                      {nullptr, nullptr}};
const RelationDef kRelations[] = {{CEDCPortStatsNotification::REL_PARENT_CONFIG, kParentConfigTags}};

const ClassTable kClassTable = {kClassTags, {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CEDCPortStatsNotification, CEDCObjectObserver, kClassTable)

}  // namespace configurator
}  // namespace kel
