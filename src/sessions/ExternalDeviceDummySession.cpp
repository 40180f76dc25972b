#include "sessions/ExternalDeviceDummySession.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceDummySession"},
                               {"baseClass", "ExternalDeviceSession"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const TagEntry kParentConfigRelationTags[] = {{"name", "ParentConfig"},
                                              {"type", "ParentChild"},
                                              {"srcClassRef", "ExternalDummyDevice"},
                                              {"dstClassRef", "ExternalDeviceDummySession"},
                                              {"minOccurs", "1"},
                                              {"maxOccurs", "1"},
                                              {nullptr, nullptr}};
const RelationDef kRelations[] = {{0x31014001, kParentConfigRelationTags}};

const ClassTable kClassTable = {kClassTags, {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceDummySession, CExternalDeviceSession, kClassTable)

}  // namespace configurator
}  // namespace kel
