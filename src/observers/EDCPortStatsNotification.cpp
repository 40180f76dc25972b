/*
 * Supplies only the metadata that lets the host place this observer under its session; the class
 * adds no subscription table of its own.
 */
#include "observers/EDCPortStatsNotification.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags =
    ClassTags("EDCPortStatsNotification", "EDCObjectObserver", kInternalClass);

// Every ExternalDeviceSession has exactly one.
constexpr RelationTagTable kParentConfigTags = RelationTags(
    "ParentConfig", "ParentChild", "ExternalDeviceSession", "EDCPortStatsNotification", "1", "1");
const RelationDef kRelations[] = {{CEDCPortStatsNotification::REL_PARENT_CONFIG, kParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

// Defined as a concrete class, unlike its base, because it overrides OnNotifyMsg.
EDC_DEFINE_META_CLASS(CEDCPortStatsNotification, CEDCObjectObserver, kClassTable)

}  // namespace configurator
}  // namespace kel
