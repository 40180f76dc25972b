#include "results/ExternalDevicePortResults.h"

#include "results/ResultPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDevicePortResults;

const TagEntry kClassTags[] = {{"name", "ExternalDevicePortResults"},
                               {"baseClass", "framework.Result"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {"idlMapped", "dut"},
                               {"ilMapped", "root"},
                               {nullptr, nullptr}};

constexpr ResultTagTable kTimestampTags = ResultPropertyTags("Timestamp", "Timestamp", "string", "0");
constexpr ResultTagTable kTotalTxCountTags =
    ResultPropertyTags("TotalTxCount", "Total Tx Count (pkts)", "s64", "0");
constexpr ResultTagTable kTotalRxCountTags =
    ResultPropertyTags("TotalRxCount", "Total Rx Count (pkts)", "s64", "0");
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

const TagEntry kParentPortTags[] = {{"name", "ParentPort"},
                                    {"type", "ParentChild"},
                                    {"srcClassRef", "core.ExternalDevicePort"},
                                    {"dstClassRef", "ExternalDevicePortResults"},
                                    {"minOccurs", "0"},
                                    {"maxOccurs", "unbounded"},
                                    {nullptr, nullptr}};
const TagEntry kResultParentPortTags[] = {{"name", "ResultParentPort"},
                                          {"type", "ResultChild"},
                                          {"srcClassRef", "core.ExternalDevicePort"},
                                          {"dstClassRef", "ExternalDevicePortResults"},
                                          {"minOccurs", "0"},
                                          {"maxOccurs", "unbounded"},
                                          {nullptr, nullptr}};
const RelationDef kRelations[] = {{Self::REL_PARENT_PORT, kParentPortTags},
                                  {Self::REL_RESULT_PARENT_PORT, kResultParentPortTags}};

const ClassTable kClassTable = {kClassTags, {}, kProperties, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDevicePortResults, ::kel::framework::CResult, kClassTable)

}  // namespace configurator
}  // namespace kel
