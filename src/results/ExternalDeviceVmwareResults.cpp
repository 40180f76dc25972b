/*
 * Describes the per-virtual-machine result class to the host: its display names, value types,
 * defaults and its place under an external device port. The tables are built from the bottom up,
 * tags first, then the property and relation rows that point to them, then the class table passed
 * to EDC_DEFINE_META_CLASS. Nothing here computes or stores a counter.
 */
#include "results/ExternalDeviceVmwareResults.h"

#include "results/ResultPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDeviceVmwareResults;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDeviceVmwareResults", "framework.Result", kCreatableClass, kDutRoot);

constexpr ResultTagTable kAggregateNetworkPerformanceTags =
    ResultPropertyTags("AggregateNetworkPerformance", "Aggregate Network Performance (kB/s)", "u64", "0");
constexpr ResultTagTable kTotalCpuTimeReadyStateTags =
    ResultPropertyTags("TotalCpuTimeReadyState", "CPU Time in Ready State (msec)", "u64", "0");
constexpr ResultTagTable kTotalCpuTimeWaitingForSwapInTags =
    ResultPropertyTags("TotalCpuTimeWaitingForSwapIn", "CPU Time waiting for Swap-In (msec)", "u64", "0");
// The two percentages are declared double and so can carry fractions; the rates and times are
// whole numbers.
constexpr ResultTagTable kAvgCpuPercentageUsageTags =
    ResultPropertyTags("AvgCpuPercentageUsage", "CPU Percent Usage", "double", "0");
constexpr ResultTagTable kAvgCpuMhzUsageTags =
    ResultPropertyTags("AvgCpuMhzUsage", "CPU MHz Usage", "u64", "0");
constexpr ResultTagTable kMemoryActivelyUsedTags =
    ResultPropertyTags("MemoryActivelyUsed", "Memory Actively Used", "u64", "0");
constexpr ResultTagTable kMemoryPercentUsageTags =
    ResultPropertyTags("MemoryPercentUsage", "Memory Percent Usage", "double", "0");
constexpr ResultTagTable kAvgRxRateTags = ResultPropertyTags("AvgRxRate", "Receive Rate (kB/s)", "u64", "0");
constexpr ResultTagTable kAvgTxRateTags = ResultPropertyTags("AvgTxRate", "Transmit Rate (kB/s)", "u64", "0");
// The counts are u16, matching the uint16_t accessors, while the other numeric counters are 64
// bits wide.
constexpr ResultTagTable kCpuCountTags = ResultPropertyTags("CpuCount", "Number of CPUs", "u16", "0");
constexpr ResultTagTable kNicCountTags = ResultPropertyTags("NicCount", "Number of NICs", "u16", "0");
// The timestamp is text, so its default is the string "0", not an empty string.
constexpr ResultTagTable kTimestampTags = ResultPropertyTags("Timestamp", "Timestamp", "string", "0");

// Each row ties a property id to its tags. The rows keep only the pointer from data(), so the tag
// tables must stay at namespace scope, where they live as long as the rows.
const PropertyDef kProperties[] = {
    {Self::PROP_AGGREGATE_NETWORK_PERFORMANCE,
     kAggregateNetworkPerformanceTags.data(),
     {},
     kResultPropertyAttributes},
    {Self::PROP_TOTAL_CPU_TIME_READY_STATE,
     kTotalCpuTimeReadyStateTags.data(),
     {},
     kResultPropertyAttributes},
    {Self::PROP_TOTAL_CPU_TIME_WAITING_FOR_SWAP_IN,
     kTotalCpuTimeWaitingForSwapInTags.data(),
     {},
     kResultPropertyAttributes},
    {Self::PROP_AVG_CPU_PERCENTAGE_USAGE, kAvgCpuPercentageUsageTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_AVG_CPU_MHZ_USAGE, kAvgCpuMhzUsageTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_MEMORY_ACTIVELY_USED, kMemoryActivelyUsedTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_MEMORY_PERCENT_USAGE, kMemoryPercentUsageTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_AVG_RX_RATE, kAvgRxRateTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_AVG_TX_RATE, kAvgTxRateTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_CPU_COUNT, kCpuCountTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_NIC_COUNT, kNicCountTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_TIMESTAMP, kTimestampTags.data(), {}, kResultPropertyAttributes},
};

// The bounds "0" and "unbounded" do not hold a port to one such object; that is left to the code
// that makes the objects.
constexpr RelationTagTable kParentPortTags = RelationTags(
    "ParentPort", "ParentChild", "core.ExternalDevicePort", "ExternalDeviceVmwareResults", "0", "unbounded");
// Same two classes as above, but of type ResultChild. A lookup by ResultChild finds an object only
// after it has been added through this relation.
constexpr RelationTagTable kResultParentPortTags =
    RelationTags("ResultParentPort", "ResultChild", "core.ExternalDevicePort", "ExternalDeviceVmwareResults",
                 "0", "unbounded");
const RelationDef kRelations[] = {{Self::REL_PARENT_PORT, kParentPortTags.data()},
                                  {Self::REL_RESULT_PARENT_PORT, kResultParentPortTags.data()}};

// The empty second slot is the place for enumerations, which this class does not have.
const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, kRelations, {}};

}  // namespace

// The base class is stated here, in the header and as text in the class tags, so changing it means
// changing all three.
EDC_DEFINE_META_CLASS(CExternalDeviceVmwareResults, ::kel::framework::CResult, kClassTable)

}  // namespace configurator
}  // namespace kel
