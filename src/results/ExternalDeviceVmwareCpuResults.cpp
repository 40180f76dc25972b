/*
 * Describes the CPU figures of a VMware host to the framework and builds the name suffix that
 * tells one CPU's results from another's. The CPU id serves as the identifying property, and the
 * remaining properties are measurements. Two relations place the results under an external device
 * port, the same parent that the results locator reports for VMware result classes.
 */
#include "results/ExternalDeviceVmwareCpuResults.h"

#include <string>

#include "results/ResultPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDeviceVmwareCpuResults;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDeviceVmwareCpuResults", "framework.Result", kCreatableClass, kDutRoot);

constexpr ResultTagTable kCpuIdTags = ResultPropertyTags("CpuId", "CPU", "u64", "0");
// The unit appears only in the label text: the times are in milliseconds, so a value in another
// unit must be converted before it is stored.
constexpr ResultTagTable kTotalCpuTimeReadyStateTags =
    ResultPropertyTags("TotalCpuTimeReadyState", "CPU Time in Ready State (msec)", "u64", "0");
constexpr ResultTagTable kTotalCpuTimeWaitStateTags =
    ResultPropertyTags("TotalCpuTimeWaitState", "CPU Time in Wait State (msec)", "u64", "0");
constexpr ResultTagTable kTotalCpuTimeSystemProcessesTags =
    ResultPropertyTags("TotalCpuTimeSystemProcesses", "CPU Time on System Processes (msec)", "u64", "0");
constexpr ResultTagTable kTotalCpuTimeWaitingForSwapInTags =
    ResultPropertyTags("TotalCpuTimeWaitingForSwapIn", "CPU Time waiting for Swap-In (msec)", "u64", "0");
constexpr ResultTagTable kAvgCpuMhzUsageTags =
    ResultPropertyTags("AvgCpuMhzUsage", "CPU MHz Usage", "u64", "0");
constexpr ResultTagTable kTotalUsedCpuTimeTags =
    ResultPropertyTags("TotalUsedCpuTime", "Used CPU Time (msec)", "u64", "0");

// The CPU id takes the id attributes instead of the result attributes of the other rows, since it
// says which CPU the row is about and is not a measured value.
const PropertyDef kProperties[] = {
    {Self::PROP_CPU_ID, kCpuIdTags.data(), {}, kResultIdPropertyAttributes},
    {Self::PROP_TOTAL_CPU_TIME_READY_STATE,
     kTotalCpuTimeReadyStateTags.data(),
     {},
     kResultPropertyAttributes},
    {Self::PROP_TOTAL_CPU_TIME_WAIT_STATE, kTotalCpuTimeWaitStateTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_TOTAL_CPU_TIME_SYSTEM_PROCESSES,
     kTotalCpuTimeSystemProcessesTags.data(),
     {},
     kResultPropertyAttributes},
    {Self::PROP_TOTAL_CPU_TIME_WAITING_FOR_SWAP_IN,
     kTotalCpuTimeWaitingForSwapInTags.data(),
     {},
     kResultPropertyAttributes},
    {Self::PROP_AVG_CPU_MHZ_USAGE, kAvgCpuMhzUsageTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_TOTAL_USED_CPU_TIME, kTotalUsedCpuTimeTags.data(), {}, kResultPropertyAttributes},
};

constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "core.ExternalDevicePort", "ExternalDeviceVmwareCpuResults",
                 "0", "unbounded");
// Parent and child match the relation above; only the relation's name and kind differ, and both
// are registered under separate ids.
constexpr RelationTagTable kResultParentConfigTags =
    RelationTags("ResultParentConfig", "ResultChild", "core.ExternalDevicePort",
                 "ExternalDeviceVmwareCpuResults", "0", "unbounded");
const RelationDef kRelations[] = {{Self::REL_PARENT_CONFIG, kParentConfigTags.data()},
                                  {Self::REL_RESULT_PARENT_CONFIG, kResultParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceVmwareCpuResults, ::kel::framework::CResult, kClassTable)

std::string CExternalDeviceVmwareCpuResults::GetNameTail() const {
  // The leading space lets the text be appended straight to a name: CPU id 3 gives " (VMware CPU:
  // 3)". The id is read at call time, so the suffix follows a later change of it.
  return " (VMware CPU: " + std::to_string(GetCpuId()) + ")";
}

}  // namespace configurator
}  // namespace kel
