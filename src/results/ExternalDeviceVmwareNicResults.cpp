#include "results/ExternalDeviceVmwareNicResults.h"

#include <string>

#include "results/ResultPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDeviceVmwareNicResults;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceVmwareNicResults"},
                               {"baseClass", "framework.Result"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {"idlMapped", "dut"},
                               {"ilMapped", "root"},
                               {nullptr, nullptr}};

constexpr ResultTagTable kNicIdTags = ResultPropertyTags("NicId", "NIC", "u64", "0");
constexpr ResultTagTable kTotalRxPacketsTags =
    ResultPropertyTags("TotalRxPackets", "Received Packets", "u64", "0");
constexpr ResultTagTable kTotalTxPacketsTags =
    ResultPropertyTags("TotalTxPackets", "Transmitted Packets", "u64", "0");
constexpr ResultTagTable kAvgRxRateTags = ResultPropertyTags("AvgRxRate", "Receive Rate (kB/s)", "u64", "0");
constexpr ResultTagTable kAvgTxRateTags = ResultPropertyTags("AvgTxRate", "Transmit Rate (kB/s)", "u64", "0");

const PropertyDef kProperties[] = {
    {Self::PROP_NIC_ID, kNicIdTags.data(), {}, kResultIdPropertyAttributes},
    {Self::PROP_TOTAL_RX_PACKETS, kTotalRxPacketsTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_TOTAL_TX_PACKETS, kTotalTxPacketsTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_AVG_RX_RATE, kAvgRxRateTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_AVG_TX_RATE, kAvgTxRateTags.data(), {}, kResultPropertyAttributes},
};

const TagEntry kParentConfigTags[] = {{"name", "ParentConfig"},
                                      {"type", "ParentChild"},
                                      {"srcClassRef", "core.ExternalDevicePort"},
                                      {"dstClassRef", "ExternalDeviceVmwareNicResults"},
                                      {"minOccurs", "0"},
                                      {"maxOccurs", "unbounded"},
                                      {nullptr, nullptr}};
const TagEntry kResultParentConfigTags[] = {{"name", "ResultParentConfig"},
                                            {"type", "ResultChild"},
                                            {"srcClassRef", "core.ExternalDevicePort"},
                                            {"dstClassRef", "ExternalDeviceVmwareNicResults"},
                                            {"minOccurs", "0"},
                                            {"maxOccurs", "unbounded"},
                                            {nullptr, nullptr}};
const RelationDef kRelations[] = {{Self::REL_PARENT_CONFIG, kParentConfigTags},
                                  {Self::REL_RESULT_PARENT_CONFIG, kResultParentConfigTags}};

const ClassTable kClassTable = {kClassTags, {}, kProperties, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceVmwareNicResults, ::kel::framework::CResult, kClassTable)

std::string CExternalDeviceVmwareNicResults::GetNameTail() const {
  return " (VMware NIC: " + std::to_string(GetNicId()) + ")";
}

}  // namespace configurator
}  // namespace kel
