/*
 * Describes a port's traffic counters to the host: a timestamp, packet and byte totals for both
 * directions, and two relations to the port that owns them. There is no logic here; values are
 * read and written through the accessors in the class, which use the same property ids.
 */
#include "results/ExternalDevicePortResults.h"

#include "results/ResultPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDevicePortResults;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDevicePortResults", "framework.Result", kCreatableClass, kDutRoot);

constexpr ResultTagTable kTimestampTags = ResultPropertyTags("Timestamp", "Timestamp", "string", "0");
// The "s64" tag has to agree with the int64_t accessor in the class; change both together.
constexpr ResultTagTable kTotalTxCountTags =
    ResultPropertyTags("TotalTxCount", "Total Tx Count (pkts)", "s64", "0");
constexpr ResultTagTable kTotalRxCountTags =
    ResultPropertyTags("TotalRxCount", "Total Rx Count (pkts)", "s64", "0");
// Labelled as a byte count although the property is named TotalTxRate; the packet count is
// TotalTxCount. The receive side follows the same pattern.
constexpr ResultTagTable kTotalTxRateTags =
    ResultPropertyTags("TotalTxRate", "Total Tx Count (bytes)", "s64", "0");
constexpr ResultTagTable kTotalRxRateTags =
    ResultPropertyTags("TotalRxRate", "Total Rx Count (bytes)", "s64", "0");

const PropertyDef kProperties[] = {
    {Self::PROP_TIMESTAMP, kTimestampTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_TOTAL_TX_COUNT, kTotalTxCountTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_TOTAL_RX_COUNT, kTotalRxCountTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_TOTAL_TX_RATE, kTotalTxRateTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_TOTAL_RX_RATE, kTotalRxRateTags.data(), {}, kResultPropertyAttributes},
};

constexpr RelationTagTable kParentPortTags = RelationTags(
    "ParentPort", "ParentChild", "core.ExternalDevicePort", "ExternalDevicePortResults", "0", "unbounded");
// Second link to the same port class, of kind ResultChild next to the ParentChild link above; each
// has its own relation id.
constexpr RelationTagTable kResultParentPortTags =
    RelationTags("ResultParentPort", "ResultChild", "core.ExternalDevicePort", "ExternalDevicePortResults",
                 "0", "unbounded");
const RelationDef kRelations[] = {{Self::REL_PARENT_PORT, kParentPortTags.data()},
                                  {Self::REL_RESULT_PARENT_PORT, kResultParentPortTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDevicePortResults, ::kel::framework::CResult, kClassTable)

}  // namespace configurator
}  // namespace kel
