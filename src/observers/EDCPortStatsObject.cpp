#include "observers/EDCPortStatsObject.h"

#include <exception>
#include <vector>

#include "frame/ClassIds.h"
#include "frame/LiveObject.h"
#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/ResourceFormatter.h"
#include "kelhost/ScriptableCreator.h"
#include "messaging/DeviceVantorMessages.h"
#include "observers/ObserverSupport.h"
#include "results/ExternalDevicePortResults.h"
#include "results/ExternalDeviceVmwareCpuResults.h"
#include "results/ExternalDeviceVmwareNicResults.h"
#include "results/ExternalDeviceVmwareResults.h"
#include "results/ResultLookup.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("EDCPortStatsObject", "EDCObjectObserver", kInternalClass);

// Every core.ExternalDevice has exactly one.
constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "core.ExternalDevice", "EDCPortStatsObject", "1", "1");
const RelationDef kRelations[] = {{CEDCPortStatsObject::REL_PARENT_CONFIG, kParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CEDCPortStatsObject, CEDCObjectObserver, kClassTable)

namespace {

const CEDCObjectObserver::Subscription kSubscription = {
    ids::PORT_STATS_STOP_COMMAND, ids::PORT_STATS_STOP_COMMAND_HANDLE_LIST, "port statistics",
    &BuildDeletePortStatsNotificationMessage};

using ::kel::core::CExternalDevicePort;

void WarnUnknownPort(uint32_t handle) { EDC_LOG_WARN("unrecognized port stats handle" << handle); }

// The lists of one "Dut_1.PortStatsVmwareNotify".
struct VmwareNotification {
  uint32_t notifierId = 0;
  std::vector<uint32_t> portIds;
  std::vector<VmwareResultRecord> vmware;
  std::vector<uint16_t> cpuCounts, nicCounts;
  std::vector<CpuResultRecord> cpus;
  std::vector<NicResultRecord> nics;
};

// The entries [first, first + count) of the CPU or NIC list that belong to one port.
struct EntryRange {
  std::size_t first = 0;
  std::size_t count = 0;
};

// Sets every result property that the entry gives, from the field of the same name.
template <typename Record>
void SetFromEntry(::kel::framework::CScriptable& result, const Record& entry) {
  entry.ForEachResultValue(
      [&result](::kel::framework::PropId id, const auto& value) { result.Set(id, value); });
}

// The port's result of class T with this id (a CPU or a NIC), filled from `entry` and named after the port.
template <typename T, typename GetId, typename SetId, typename Record>
void FillKeyedResult(CExternalDevicePort& port, uint64_t id, GetId getId, SetId setId, const Record& entry) {
  bool created = false;
  T* result = FindOrMakeResultChildById<T>(port, id, getId, setId, created);
  if (result == nullptr) return;
  SetFromEntry(*result, entry);
  // The host names every new object after its class, so a new one counts as unnamed.
  if (created || result->GetName().empty()) result->SetName(port.GetName() + result->GetNameTail());
}

void FillPortResult(CExternalDevicePort& port, const PortStatsRecord& r, const std::string& timestamp) {
  auto* result =
      FindOrMakeResultChild<CExternalDevicePortResults>(port, CExternalDevicePortResults::CLASS_ID);
  if (result == nullptr) return;
  SetFromEntry(*result, r);
  result->SetTimestamp(timestamp);
}

// The port's virtual machine result; its CPU and NIC counts come from the count lists. False when the
// host cannot make it.
bool FillVmwareResult(CExternalDevicePort& port, const VmwareResultRecord& v, uint16_t cpuCount,
                      uint16_t nicCount, const std::string& name) {
  // Only a result child counts here: a plain child of the class is left alone.
  auto* result = FindOrMakeResultChild<CExternalDeviceVmwareResults>(
      port, CExternalDeviceVmwareResults::CLASS_ID, AdoptChild::No);
  if (result == nullptr) return false;
  SetFromEntry(*result, v);

  EDC_LOG_DEBUG(name << "::HandleVmwareMsg: cpuCount=" << cpuCount);
  EDC_LOG_DEBUG(name << "::HandleVmwareMsg: nicCount=" << nicCount);
  result->SetCpuCount(cpuCount);
  result->SetNicCount(nicCount);
  return true;
}

void FillCpuResult(CExternalDevicePort& port, const CpuResultRecord& c, const std::string& name) {
  EDC_LOG_DEBUG(name << "::HandleVmwareMsg: cpuId=" << c.cpuId);
  using Cpu = CExternalDeviceVmwareCpuResults;
  FillKeyedResult<Cpu>(port, c.cpuId, &Cpu::GetCpuId, &Cpu::SetCpuId, c);
}

void FillNicResult(CExternalDevicePort& port, const NicResultRecord& n, const std::string& name) {
  EDC_LOG_DEBUG(name << "::HandleVmwareMsg: nicId=" << n.nicId);
  using Nic = CExternalDeviceVmwareNicResults;
  FillKeyedResult<Nic>(port, n.nicId, &Nic::GetNicId, &Nic::SetNicId, n);
}

// Port i of the notification with its share of the CPU and NIC lists. The cursors move on also for a
// port that is gone, so the next port still gets its own entries.
void FillVmwarePort(const VmwareNotification& n, std::size_t i, CCountedEntryCursor& cpuCursor,
                    CCountedEntryCursor& nicCursor, const std::string& name) {
  const uint16_t cpuCount = i < n.cpuCounts.size() ? n.cpuCounts[i] : 0;
  const uint16_t nicCount = i < n.nicCounts.size() ? n.nicCounts[i] : 0;
  EntryRange cpuRange, nicRange;
  const bool cpuOk = cpuCursor.Next(cpuRange.first, cpuRange.count);
  const bool nicOk = nicCursor.Next(nicRange.first, nicRange.count);

  CExternalDevicePort* port = FindLive<CExternalDevicePort>(n.portIds[i]);
  if (port == nullptr) return WarnUnknownPort(n.portIds[i]);
  if (!cpuOk || !nicOk)
    EDC_LOG_WARN(name << "::HandleVmwareMsg: inconsistent CPU or NIC counts for port " << port->GetName());

  if (!FillVmwareResult(*port, n.vmware[i], cpuCount, nicCount, name)) return;
  for (std::size_t k = cpuRange.first; k < cpuRange.first + cpuRange.count; ++k)
    FillCpuResult(*port, n.cpus[k], name);
  for (std::size_t k = nicRange.first; k < nicRange.first + nicRange.count; ++k)
    FillNicResult(*port, n.nics[k], name);
}

}  // namespace

CEDCPortStatsObject::CEDCPortStatsObject() : CEDCObjectObserver(kSubscription) {}

void CEDCPortStatsObject::OnNotifyMsg(uint16_t status, lynrpc::Message* notification, void* context) {
  (void)status, (void)context;
  EDC_LOG_DEBUG(GetName() << "::OnNotifyMsg: Begin.");
  CExternalDeviceSession* session = FindLive<CExternalDeviceSession>(m_sessionHandle);
  if (session == nullptr || notification == nullptr) return;
  // Taken now: a failure status may stop the subscription and end this object.
  const std::string name = observer_support::TraceName(*this);
  const int32_t msgType = notification->get_msg_type();

  if (msgType != kDutDataMsgType)
    observer_support::LogUnexpectedMsgType(*session, msgType);
  else if (session->GetSessionType() == CExternalDeviceSession::VMWARE)
    HandleVmwareMsg(notification);
  else if (!HandlePortStatsMsg(*notification))
    return;
  EDC_LOG_DEBUG(name << "::OnNotifyMsg: End.");
}

bool CEDCPortStatsObject::HandlePortStatsMsg(lynrpc::Message& notification) {
  const std::string timestamp = observer_support::LocalTimestamp();
  uint32_t notifierId = 0;
  std::vector<uint32_t> portIds;
  std::vector<PortStatsRecord> results;
  int errNo = DUT_STATUS_NONE;
  std::string errorInfo;
  try {
    // The results take this notification's local time, not the entries' own.
    ReadPortStatsNotify(notification, notifierId, portIds, results, errNo, errorInfo, false);
  } catch (const std::exception& e) {
    EDC_LOG_ERROR(GetName() << "::OnNotifyMsg: malformed " << notification.get_request_name()
                            << " ignored: " << e.what());
    return false;
  }
  // A failure status may have stopped the subscription, and this object may be gone since.
  if (HandleFailureStatus(errNo, errorInfo)) return true;
  for (std::size_t i = 0; i < portIds.size() && i < results.size(); ++i) {
    if (CExternalDevicePort* port = FindLive<CExternalDevicePort>(portIds[i]))
      FillPortResult(*port, results[i], timestamp);
    else
      WarnUnknownPort(portIds[i]);
  }
  return true;
}

void CEDCPortStatsObject::HandleVmwareMsg(lynrpc::Message* notification) {
  EDC_LOG_DEBUG(GetName() << "::HandleVmwareMsg: Begin.");
  if (notification == nullptr) return;
  VmwareNotification n;
  try {
    ReadPortStatsVmwareNotify(*notification, n.notifierId, n.portIds, n.vmware, n.cpuCounts, n.cpus,
                              n.nicCounts, n.nics);
  } catch (const std::exception& e) {
    EDC_LOG_ERROR(GetName() << "::HandleVmwareMsg: malformed " << notification->get_request_name()
                            << " ignored: " << e.what());
    return;
  }
  const std::string name = GetName();
  EDC_LOG_DEBUG(name << "::HandleVmwareMsg: cpuResultList.size=" << n.cpus.size());
  EDC_LOG_DEBUG(name << "::HandleVmwareMsg: nicResultList.size=" << n.nics.size());

  // Counts that are missing or ask for more entries than are left give that port no entries; the cursor
  // never moves past the end of its list.
  CCountedEntryCursor cpuCursor(n.cpuCounts, n.cpus.size());
  CCountedEntryCursor nicCursor(n.nicCounts, n.nics.size());
  for (std::size_t i = 0; i < n.portIds.size() && i < n.vmware.size(); ++i)
    FillVmwarePort(n, i, cpuCursor, nicCursor, name);
  EDC_LOG_DEBUG(name << "::HandleVmwareMsg: End.");
}

}  // namespace configurator
}  // namespace kel
