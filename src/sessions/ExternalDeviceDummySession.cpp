/*
 * Registers the dummy session class as a kind of ExternalDeviceSession with no properties or
 * enumerations of its own, tied by "1" and "1" to an ExternalDummyDevice, where the base session's
 * relation allows a device to have none.
 */
#include "sessions/ExternalDeviceDummySession.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDeviceDummySession", "ExternalDeviceSession", kCreatableClass);

constexpr RelationTagTable kParentConfigRelationTags = RelationTags(
    "ParentConfig", "ParentChild", "ExternalDummyDevice", "ExternalDeviceDummySession", "1", "1");
const RelationDef kRelations[] = {
    {CExternalDeviceDummySession::REL_PARENT_CONFIG, kParentConfigRelationTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceDummySession, CExternalDeviceSession, kClassTable)

}  // namespace configurator
}  // namespace kel
