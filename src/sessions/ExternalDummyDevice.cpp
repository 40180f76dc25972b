#include "sessions/ExternalDummyDevice.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDummyDevice"},
                               {"baseClass", "ExternalDevice"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const TagEntry kParentProjectRelationTags[] = {{"name", "ParentProject"},
                                               {"type", "ParentChild"},
                                               {"srcClassRef", "framework.Project"},
                                               {"dstClassRef", "ExternalDummyDevice"},
                                               {"minOccurs", "0"},
                                               {"maxOccurs", "unbounded"},
                                               {nullptr, nullptr}};
const TagEntry kCommandConfigMapRelationTags[] = {{"name", "CommandConfigMap"},
                                                  {"type", "CommandConfigMap"},
                                                  {"srcClassRef", "ExternalDeviceRunConfigCommand"},
                                                  {"dstClassRef", "ExternalDummyDevice"},
                                                  {"minOccurs", "0"},
                                                  {"maxOccurs", "1"},
                                                  {nullptr, nullptr}};
const RelationDef kRelations[] = {{0x31013001, kParentProjectRelationTags},
                                  {0x31013002, kCommandConfigMapRelationTags}};

const ClassTable kClassTable = {kClassTags, {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDummyDevice, ::kel::core::CExternalDevice, kClassTable)

}  // namespace configurator
}  // namespace kel
