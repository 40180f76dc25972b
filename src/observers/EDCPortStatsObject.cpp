#include "observers/EDCPortStatsObject.h"

#include <exception>
#include <vector>

#include "frame/ClassIds.h"
#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/HandleRegistry.h"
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

const TagEntry kClassTags[] = {{"name", "EDCPortStatsObject"},
                               {"baseClass", "EDCObjectObserver"},
                               {"canCreate", "true"},
                               {"isInternal", "true"},
                               {"noSave", "true"},
                               {nullptr, nullptr}};

// Every core.ExternalDevice has exactly one.
const TagEntry kParentConfigTags[] = {{"name", "ParentConfig"},
                                      {"type", "ParentChild"},
                                      {"srcClassRef", "core.ExternalDevice"},
                                      {"dstClassRef", "EDCPortStatsObject"},
                                      {"minOccurs", "1"},
                                      {"maxOccurs", "1"},
                                      {nullptr, nullptr}};
const RelationDef kRelations[] = {{CEDCPortStatsObject::REL_PARENT_CONFIG, kParentConfigTags}};

const ClassTable kClassTable = {kClassTags, {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CEDCPortStatsObject, CEDCObjectObserver, kClassTable)

namespace {

const observer_support::StopCommandRef kStop = {ids::PORT_STATS_STOP_COMMAND,
                                                ids::PORT_STATS_STOP_COMMAND_HANDLE_LIST, "port statistics"};

using ::kel::core::CExternalDevicePort;
using ::kel::framework::CHandleRegistry;
using ::kel::framework::ClassId;
using ::kel::framework::CScriptable;
using ::kel::framework::CScriptableCreator;
using ::kel::framework::ResultChild;

// The live port of `handle`, or null for anything else or a port being deleted.
CExternalDevicePort* FindPort(uint32_t handle) {
  auto* port = ::kel::framework::ConvertToType<CExternalDevicePort>(CHandleRegistry::FindObject(handle));
  if (port == nullptr || port->IsDeleted()) return nullptr;
  return port;
}

template <typename T>
T* FindOrMakePortResult(CExternalDevicePort& port) {
  return FindOrMakeResultChild<T>(port, T::CLASS_ID);
}

// Among the port's result children of class T, the last whose id equals `id`; else a new child with that
// id, made a result child (`created` then true).
template <typename T, typename GetId, typename SetId>
T* FindOrMakeIdResult(CExternalDevicePort& port, uint64_t id, GetId getId, SetId setId, bool& created) {
  created = false;
  T* found = nullptr;
  for (CScriptable* obj : port.GetObjects(T::CLASS_ID, ResultChild)) {
    T* candidate = ::kel::framework::ConvertToType<T>(obj);
    if (candidate != nullptr && (candidate->*getId)() == id) found = candidate;
  }
  if (found != nullptr) return found;
  found = ::kel::framework::ConvertToType<T>(CScriptableCreator::Create(T::CLASS_ID, &port));
  if (found == nullptr) return nullptr;
  (found->*setId)(id);
  port.AddObject(found, ResultChild);
  created = true;
  return found;
}

}  // namespace

CEDCPortStatsObject::CEDCPortStatsObject() {
  m_notifyDelegate = ::kel::framework::MakeDelegate(this, &CEDCPortStatsObject::OnNotifyMsg);
  m_sessionStateDelegate = ::kel::framework::MakeDelegate(this, &CEDCPortStatsObject::OnSessionStateModified);
}

bool CEDCPortStatsObject::Register(uint32_t sessionHandle, lynrpc::Message& request, const std::string& name,
                                   std::string& error) {
  return observer_support::RegisterWatchingSession(*this, sessionHandle, request, name, error,
                                                   m_sessionStateDelegate);
}

void CEDCPortStatsObject::RunStopCommand() { observer_support::StopObserver(*this, kStop); }

void CEDCPortStatsObject::OnSessionStateModified() { observer_support::StopOnSessionClosed(*this, kStop); }

bool CEDCPortStatsObject::OnMarkDelete() {
  return observer_support::UnregisterForDelete(*this, &BuildDeletePortStatsNotificationMessage,
                                               m_sessionStateDelegate);
}

void CEDCPortStatsObject::OnNotifyMsg(uint16_t status, lynrpc::Message* notification, void* context) {
  (void)status, (void)context;
  EDC_LOG_DEBUG(GetName() << "::OnNotifyMsg: Begin.");
  CExternalDeviceSession* session = observer_support::FindSession(m_sessionHandle);
  if (session == nullptr || notification == nullptr) return;
  const std::string name = GetName();
  const int32_t msgType = notification->get_msg_type();

  if (msgType == kDutDataMsgType && session->GetSessionType() == CExternalDeviceSession::VMWARE) {
    HandleVmwareMsg(notification);
    EDC_LOG_DEBUG(name << "::OnNotifyMsg: End.");
    return;
  }
  if (msgType == kDutDataMsgType) {
    const std::string timestamp = observer_support::LocalTimestamp();
    uint32_t notifierId = 0;
    std::vector<uint32_t> portIds;
    std::vector<PortStatsRecord> results;
    int errNo = DUT_STATUS_NONE;
    std::string errorInfo;
    try {
      ReadPortStatsNotify(*notification, notifierId, portIds, results, errNo, errorInfo);
    } catch (const std::exception& e) {
      EDC_LOG_ERROR(name << "::OnNotifyMsg: malformed " << notification->get_request_name()
                         << " ignored: " << e.what());
      return;
    }
    if (!observer_support::HandleFailureStatus(*this, errNo, m_testCaseFile, errorInfo, kStop)) {
      for (std::size_t i = 0; i < portIds.size() && i < results.size(); ++i) {
        CExternalDevicePort* port = FindPort(portIds[i]);
        if (port == nullptr) {
          EDC_LOG_WARN("unrecognized port stats handle" << portIds[i]);
          continue;
        }
        auto* result = FindOrMakePortResult<CExternalDevicePortResults>(*port);
        if (result == nullptr) continue;
        result->SetTotalTxCount(results[i].totalTxCount);
        result->SetTotalRxCount(results[i].totalRxCount);
        result->SetTotalTxRate(results[i].totalTxRate);
        result->SetTotalRxRate(results[i].totalRxRate);
        result->SetTimestamp(timestamp);
      }
    }
  } else {
    observer_support::LogUnexpectedMsgType(*session, msgType);
  }
  EDC_LOG_DEBUG(name << "::OnNotifyMsg: End.");
}

void CEDCPortStatsObject::HandleVmwareMsg(lynrpc::Message* notification) {
  EDC_LOG_DEBUG(GetName() << "::HandleVmwareMsg: Begin.");
  if (notification == nullptr) return;
  uint32_t notifierId = 0;
  std::vector<uint32_t> portIds;
  std::vector<VmwareResultRecord> vmware;
  std::vector<uint16_t> cpuCounts, nicCounts;
  std::vector<CpuResultRecord> cpus;
  std::vector<NicResultRecord> nics;
  try {
    ReadPortStatsVmwareNotify(*notification, notifierId, portIds, vmware, cpuCounts, cpus, nicCounts, nics);
  } catch (const std::exception& e) {
    EDC_LOG_ERROR(GetName() << "::HandleVmwareMsg: malformed " << notification->get_request_name()
                            << " ignored: " << e.what());
    return;
  }
  const std::string name = GetName();
  EDC_LOG_DEBUG(name << "::HandleVmwareMsg: cpuResultList.size=" << cpus.size());
  EDC_LOG_DEBUG(name << "::HandleVmwareMsg: nicResultList.size=" << nics.size());

  // Counts that are missing or ask for more entries than are left give that port no entries; the cursor
  // never moves past the end of its list.
  CCountedEntryCursor cpuCursor(cpuCounts, cpus.size());
  CCountedEntryCursor nicCursor(nicCounts, nics.size());
  for (std::size_t i = 0; i < portIds.size() && i < vmware.size(); ++i) {
    const uint16_t cpuCount = i < cpuCounts.size() ? cpuCounts[i] : 0;
    const uint16_t nicCount = i < nicCounts.size() ? nicCounts[i] : 0;
    std::size_t cpuFirst = 0, cpuTaken = 0, nicFirst = 0, nicTaken = 0;
    const bool cpuOk = cpuCursor.Next(cpuFirst, cpuTaken);
    const bool nicOk = nicCursor.Next(nicFirst, nicTaken);

    CExternalDevicePort* port = FindPort(portIds[i]);
    if (port == nullptr) {
      EDC_LOG_WARN("unrecognized port stats handle" << portIds[i]);
      continue;
    }
    if (!cpuOk || !nicOk)
      EDC_LOG_WARN(name << "::HandleVmwareMsg: inconsistent CPU or NIC counts for port " << port->GetName());

    auto* result = ::kel::framework::ConvertToType<CExternalDeviceVmwareResults>(
        port->GetObject(CExternalDeviceVmwareResults::CLASS_ID, ResultChild));
    if (result == nullptr) {
      result = CScriptableCreator::CreateT<CExternalDeviceVmwareResults>(port);
      if (result == nullptr) continue;
      port->AddObject(result, ResultChild);
    }
    const VmwareResultRecord& v = vmware[i];
    result->SetAggregateNetworkPerformance(v.aggregateNetworkPerformance);
    result->SetTotalCpuTimeReadyState(v.totalCpuTimeReadyState);
    result->SetTotalCpuTimeWaitingForSwapIn(v.totalCpuTimeWaitingForSwapIn);
    result->SetAvgCpuPercentageUsage(v.avgCpuPercentageUsage);
    result->SetAvgCpuMhzUsage(v.avgCpuMhzUsage);
    result->SetAvgRxRate(v.avgRxRate);
    result->SetAvgTxRate(v.avgTxRate);
    result->SetTimestamp(v.timestamp);
    result->SetMemoryActivelyUsed(v.memoryActivelyUsed);
    result->SetMemoryPercentUsage(v.memoryPercentUsage);

    EDC_LOG_DEBUG(name << "::HandleVmwareMsg: cpuCount=" << cpuCount);
    EDC_LOG_DEBUG(name << "::HandleVmwareMsg: nicCount=" << nicCount);
    result->SetCpuCount(cpuCount);
    result->SetNicCount(nicCount);

    for (std::size_t k = cpuFirst; k < cpuFirst + cpuTaken; ++k) {
      const CpuResultRecord& c = cpus[k];
      EDC_LOG_DEBUG(name << "::HandleVmwareMsg: cpuId=" << c.cpuId);
      bool created = false;
      auto* cpu = FindOrMakeIdResult<CExternalDeviceVmwareCpuResults>(
          *port, c.cpuId, &CExternalDeviceVmwareCpuResults::GetCpuId,
          &CExternalDeviceVmwareCpuResults::SetCpuId, created);
      if (cpu == nullptr) continue;
      cpu->SetTotalCpuTimeReadyState(c.totalCpuTimeReadyState);
      cpu->SetTotalCpuTimeWaitState(c.totalCpuTimeWaitState);
      cpu->SetTotalCpuTimeSystemProcesses(c.totalCpuTimeSystemProcesses);
      cpu->SetTotalCpuTimeWaitingForSwapIn(c.totalCpuTimeWaitingForSwapIn);
      cpu->SetAvgCpuMhzUsage(c.avgCpuMhzUsage);
      cpu->SetTotalUsedCpuTime(c.totalUsedCpuTime);
      // The host names every new object after its class, so a new one counts as unnamed.
      if (created || cpu->GetName().empty()) cpu->SetName(port->GetName() + cpu->GetNameTail());
    }
    for (std::size_t k = nicFirst; k < nicFirst + nicTaken; ++k) {
      const NicResultRecord& n = nics[k];
      EDC_LOG_DEBUG(name << "::HandleVmwareMsg: nicId=" << n.nicId);
      bool created = false;
      auto* nic = FindOrMakeIdResult<CExternalDeviceVmwareNicResults>(
          *port, n.nicId, &CExternalDeviceVmwareNicResults::GetNicId,
          &CExternalDeviceVmwareNicResults::SetNicId, created);
      if (nic == nullptr) continue;
      nic->SetTotalRxPackets(n.totalRxPackets);
      nic->SetTotalTxPackets(n.totalTxPackets);
      nic->SetAvgRxRate(n.avgRxRate);
      nic->SetAvgTxRate(n.avgTxRate);
      if (created || nic->GetName().empty()) nic->SetName(port->GetName() + nic->GetNameTail());
    }
  }
  EDC_LOG_DEBUG(name << "::HandleVmwareMsg: End.");
}

}  // namespace configurator
}  // namespace kel
