/*
 * Builds the constant meta-data tables of the per-NIC result class and hands them to the host
 * framework through EDC_DEFINE_META_CLASS. The tag tables come first, the property and relation
 * tables point into them, and the class table gathers everything. The only run-time logic is the
 * name tail, which reads the NIC id back through its property accessor.
 */
#include "results/ExternalDeviceVmwareNicResults.h"

#include <string>

#include "results/ResultPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDeviceVmwareNicResults;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDeviceVmwareNicResults", "framework.Result", kCreatableClass, kDutRoot);

// Type and default are plain text here, so the compiler does not compare them with the uint64_t
// accessors in the header; change both together.
constexpr ResultTagTable kNicIdTags = ResultPropertyTags("NicId", "NIC", "u64", "0");
constexpr ResultTagTable kTotalRxPacketsTags =
    ResultPropertyTags("TotalRxPackets", "Received Packets", "u64", "0");
constexpr ResultTagTable kTotalTxPacketsTags =
    ResultPropertyTags("TotalTxPackets", "Transmitted Packets", "u64", "0");
constexpr ResultTagTable kAvgRxRateTags = ResultPropertyTags("AvgRxRate", "Receive Rate (kB/s)", "u64", "0");
constexpr ResultTagTable kAvgTxRateTags = ResultPropertyTags("AvgTxRate", "Transmit Rate (kB/s)", "u64", "0");

// The id row takes the id attributes, which keep it out of a reset. Were it reset like the
// counters, a lookup by id would no longer match this object.
const PropertyDef kProperties[] = {
    {Self::PROP_NIC_ID, kNicIdTags.data(), {}, kResultIdPropertyAttributes},
    {Self::PROP_TOTAL_RX_PACKETS, kTotalRxPacketsTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_TOTAL_TX_PACKETS, kTotalTxPacketsTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_AVG_RX_RATE, kAvgRxRateTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_AVG_TX_RATE, kAvgTxRateTags.data(), {}, kResultPropertyAttributes},
};

constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "core.ExternalDevicePort", "ExternalDeviceVmwareNicResults",
                 "0", "unbounded");
constexpr RelationTagTable kResultParentConfigTags =
    RelationTags("ResultParentConfig", "ResultChild", "core.ExternalDevicePort",
                 "ExternalDeviceVmwareNicResults", "0", "unbounded");
const RelationDef kRelations[] = {{Self::REL_PARENT_CONFIG, kParentConfigTags.data()},
                                  {Self::REL_RESULT_PARENT_CONFIG, kResultParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceVmwareNicResults, ::kel::framework::CResult, kClassTable)

std::string CExternalDeviceVmwareNicResults::GetNameTail() const {
  // The leading space lets the tail be appended directly: id 3 gives " (VMware NIC: 3)".
  return " (VMware NIC: " + std::to_string(GetNicId()) + ")";
}

}  // namespace configurator
}  // namespace kel
