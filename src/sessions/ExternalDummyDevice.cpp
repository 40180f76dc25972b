#include "sessions/ExternalDummyDevice.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDummyDevice", "ExternalDevice", kCreatableClass);

constexpr RelationTagTable kParentProjectRelationTags = RelationTags(
    "ParentProject", "ParentChild", "framework.Project", "ExternalDummyDevice", "0", "unbounded");
constexpr RelationTagTable kCommandConfigMapRelationTags =
    RelationTags("CommandConfigMap", "CommandConfigMap", "ExternalDeviceRunConfigCommand",
                 "ExternalDummyDevice", "0", "1");
const RelationDef kRelations[] = {
    {CExternalDummyDevice::REL_PARENT_PROJECT, kParentProjectRelationTags.data()},
    {CExternalDummyDevice::REL_COMMAND_CONFIG_MAP, kCommandConfigMapRelationTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDummyDevice, ::kel::core::CExternalDevice, kClassTable)

}  // namespace configurator
}  // namespace kel
