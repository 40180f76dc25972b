#pragma once
// The Device Vantor's messages: one builder per request and one reader per reply or notification form.
// Builders clear member group 1 of the caller's message, set message type 0 and the request name, and add
// the members in the order the Device Vantor expects. Readers look members up by name and leave missing
// members and wrong types to the message library, which throws; output vectors are cleared and reserved
// first. Plain functions without state: any thread, one message at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frame/PortStatsFields.h"
#include "lynrpc/lynrpc.h"

namespace kel {
namespace configurator {

// Every member of every Device Vantor message is in this group.
constexpr uint32_t kDutMemberGroup = 1;
// Message type of requests and of data notifications; notifications of type 2 report an error.
constexpr int32_t kDutDataMsgType = 0;
constexpr int32_t kDutErrorMsgType = 2;
// Interval of every port-statistics subscription, whatever the command says.
constexpr uint32_t kPortStatsNotifyIntervalMsec = 5000;

constexpr const char kDutConfigDeviceVantor[] = "Dut_1.ConfigDeviceVantor";
constexpr const char kDutConfigSession[] = "Dut_1.ConfigSession";
constexpr const char kDutConfigPorts[] = "Dut_1.ConfigPorts";
constexpr const char kDutStartSession[] = "Dut_1.StartSession";
constexpr const char kDutStopSession[] = "Dut_1.StopSession";
constexpr const char kDutDeleteSession[] = "Dut_1.DeleteSession";
constexpr const char kDutLoadConfig[] = "Dut_1.LoadConfig";
constexpr const char kDutWriteConfig[] = "Dut_1.WriteConfig";
constexpr const char kDutReset[] = "Dut_1.Reset";
constexpr const char kDutCustomizedCommand[] = "Dut_1.CustomizedCommand";
constexpr const char kDutGetAllPorts[] = "Dut_1.GetAllPorts";
constexpr const char kDutGetPortStatus[] = "Dut_1.GetPortStatus";
constexpr const char kDutRequestPortStatsNotification[] = "Dut_1.RequestPortStatsNotification";
constexpr const char kDutDeletePortStatsNotification[] = "Dut_1.DeletePortStatsNotification";
constexpr const char kDutRequestPollingNotification[] = "Dut_1.RequestPollingNotification";
constexpr const char kDutDeletePollingNotification[] = "Dut_1.DeletePollingNotification";
constexpr const char kDutRunRecordedFile[] = "Dut_1.RunRecordedFile";
constexpr const char kDutPortStatsNotify[] = "Dut_1.PortStatsNotify";
constexpr const char kDutPortStatsVmwareNotify[] = "Dut_1.PortStatsVmwareNotify";
constexpr const char kDutPollingNotify[] = "Dut_1.PollingNotify";

// Status codes carried as text (ErrNo, and RunRecordedFile's Return).
enum EnumDutStatus : int {
  DUT_STATUS_NONE = 0,
  DUT_STATUS_SESSION_NOT_OPEN = 1,
  DUT_STATUS_INVALID_PARAM = 2,
  DUT_STATUS_UNKNOWN_ERROR = 3,
};
// {number, text} entries, ending with a null text.
extern const lynrpc::Tm_enum_entry kDutStatusTable[];
// The number of a status text; a text not in the table gives the library's lynrpc::kTmUnknownEnum.
int DutStatusFromText(const std::string& text);

// File location code of LoadConfig's SourceFrom and WriteConfig's DestLocation.
constexpr uint8_t kDutLocationLocalHost = 0;

// Values of ConfigSession's SessionConfig struct, in member order.
struct SessionConfigValues {
  uint8_t sessionType = 0;
  uint8_t sessionStatus = 0;
  uint16_t port = 0;
  std::string userName;
  std::string password;
  uint8_t sshVersion = 0;
  uint8_t sshAuthentication = 0;
  bool isSimulated = false;
};
// Member names of SessionConfig in index order, ending with a null entry.
extern const char* const kSessionConfigMemberNames[];

// ---- Builders. `waitTime` is in seconds and travels as uint16 (narrowed). An id list is added as an id
// array: with `copyIds` the message holds its own copy; without, it refers to `ids`, which must then
// outlive the message.

void BuildConfigDeviceVantorMessage(lynrpc::Message& msg, const std::string& workspace,
                                    const std::string& tclLibPath, const std::string& deviceVantorPath,
                                    const std::string& edcScriptPath);
void BuildConfigSessionMessage(lynrpc::Message& msg, uint32_t sessionId, const std::string& sessionName,
                               const std::string& sessionProfile, const std::string& startSessionTestCaseFile,
                               const std::string& stopSessionTestCaseFile, const std::string& hostName,
                               const SessionConfigValues& sessionConfig,
                               const std::string& privilegedPassword);
void BuildConfigPortsMessage(lynrpc::Message& msg, uint32_t sessionId, const std::string& testCaseFile,
                             const std::vector<uint32_t>& portIds, const std::vector<std::string>& portNames,
                             bool copyIds);
void BuildStartSessionMessage(lynrpc::Message& msg, uint32_t sessionId, uint32_t waitTime);
void BuildStopSessionMessage(lynrpc::Message& msg, uint32_t sessionId, uint32_t waitTime);
void BuildDeleteSessionMessage(lynrpc::Message& msg, uint32_t sessionId);
void BuildLoadConfigMessage(lynrpc::Message& msg, uint32_t sessionId, const std::string& testCaseFile,
                            uint8_t sourceFrom, const std::string& ipAddr, const std::string& sourceFileName,
                            bool activeImmediately, uint32_t waitTime);
void BuildWriteConfigMessage(lynrpc::Message& msg, uint32_t sessionId, const std::string& testCaseFile,
                             uint8_t destLocation, const std::string& ipAddr,
                             const std::string& fileNameToSave, uint32_t waitTime);
void BuildResetMessage(lynrpc::Message& msg, uint32_t sessionId, const std::string& testCaseFile,
                       uint32_t waitTime);
void BuildCustomizedCommandMessage(lynrpc::Message& msg, uint32_t sessionId, const std::string& testCaseFile,
                                   uint32_t waitTime);
void BuildGetAllPortsMessage(lynrpc::Message& msg, uint32_t sessionId, const std::string& testCaseFile,
                             uint32_t waitTime);
void BuildGetPortStatusMessage(lynrpc::Message& msg, uint32_t sessionId, const std::string& testCaseFile,
                               uint32_t waitTime, const std::vector<uint32_t>& portIds, bool copyIds);
// asyncNotifierIntervalMsec is always kPortStatsNotifyIntervalMsec.
void BuildRequestPortStatsNotificationMessage(lynrpc::Message& msg, uint32_t asyncNotifierId,
                                              uint32_t sessionId, const std::string& testCaseFile,
                                              const std::vector<uint32_t>& portIds, bool copyIds);
void BuildDeletePortStatsNotificationMessage(lynrpc::Message& msg, uint32_t asyncNotifierId);
void BuildRequestPollingNotificationMessage(lynrpc::Message& msg, uint32_t asyncNotifierId,
                                            uint32_t asyncNotifierIntervalMsec, uint32_t sessionId,
                                            const std::string& testCaseFile);
void BuildDeletePollingNotificationMessage(lynrpc::Message& msg, uint32_t asyncNotifierId);
void BuildRunRecordedFileMessage(lynrpc::Message& msg, uint32_t sessionId, const std::string& workspace,
                                 const std::string& testCaseFile, uint32_t waitTime);

// ---- Records of the notifications' struct lists, one per list entry, members in wire order: the fields of
// frame/PortStatsFields.h.

struct PortStatsRecord {
  EDC_RECORD_FIELDS(EDC_PORT_STATS_FIELDS)
};

struct VmwareResultRecord {
  EDC_RECORD_FIELDS(EDC_VMWARE_FIELDS)
};

struct CpuResultRecord {
  EDC_RECORD_FIELDS(EDC_VMWARE_CPU_FIELDS)
};

struct NicResultRecord {
  EDC_RECORD_FIELDS(EDC_VMWARE_NIC_FIELDS)
};

// ---- Readers. Status texts come back as numbers through kDutStatusTable. A reply reader looks at the
// outcome first and reads the members that only a success carries only then: the host answers a request
// whose connection was lost with Return (or ErrNo) and ErrorInfo alone. A reply that cannot be read so
// throws the library's exception, which the request engine turns into a failed session.

// Return (bool) and ErrorInfo: ConfigDeviceVantor, ConfigSession, start, stop, load, write and reset.
struct ReturnReply {
  bool ok = false;
  std::string errorInfo;
};
ReturnReply ReadReturnReply(const lynrpc::Message& msg);

// invalidPortIds only when ok.
struct ConfigPortsReply : ReturnReply {
  std::vector<uint32_t> invalidPortIds;
};
ConfigPortsReply ReadConfigPortsReply(const lynrpc::Message& msg);

// The columns only when ok.
struct CustomizedCommandReply : ReturnReply {
  uint16_t columnCount = 0;
  std::vector<std::string> result;
};
CustomizedCommandReply ReadCustomizedCommandReply(const lynrpc::Message& msg);

// The lists only when ok.
struct GetAllPortsReply : ReturnReply {
  std::vector<std::string> portList;
  std::vector<std::string> portStatusList;
};
GetAllPortsReply ReadGetAllPortsReply(const lynrpc::Message& msg);

// The list unless errNo is DUT_STATUS_SESSION_NOT_OPEN or DUT_STATUS_UNKNOWN_ERROR, which report that no
// status was read.
struct GetPortStatusReply {
  int errNo = DUT_STATUS_UNKNOWN_ERROR;
  std::string errorInfo;
  std::vector<std::string> portStatusList;
  bool HasStatuses() const {
    return errNo != DUT_STATUS_SESSION_NOT_OPEN && errNo != DUT_STATUS_UNKNOWN_ERROR;
  }
};
GetPortStatusReply ReadGetPortStatusReply(const lynrpc::Message& msg);

// Return is a status text here, and the columns are read with it. The host's connection-lost reply (a bool
// Return false and its reason in ErrorInfo) reads as status DUT_STATUS_UNKNOWN_ERROR with that reason and
// no columns; any other reply whose Return is no text throws as the status text's read does.
struct RunRecordedFileReply {
  int status = DUT_STATUS_UNKNOWN_ERROR;
  std::string errorInfo;
  uint16_t columnCount = 0;
  std::vector<std::string> result;
  bool Succeeded() const { return status == DUT_STATUS_NONE; }
};
RunRecordedFileReply ReadRunRecordedFileReply(const lynrpc::Message& msg);

// `withTimestamps` false leaves each record's timestamp empty (it is still checked): for a reader that
// stamps the results with its own time.
void ReadPortStatsNotify(const lynrpc::Message& msg, uint32_t& asyncNotifierId,
                         std::vector<uint32_t>& portIds, std::vector<PortStatsRecord>& results, int& errNo,
                         std::string& errorInfo, bool withTimestamps = true);
void ReadPortStatsVmwareNotify(const lynrpc::Message& msg, uint32_t& asyncNotifierId,
                               std::vector<uint32_t>& portIds, std::vector<VmwareResultRecord>& vmwareResults,
                               std::vector<uint16_t>& cpuCounts, std::vector<CpuResultRecord>& cpuResults,
                               std::vector<uint16_t>& nicCounts, std::vector<NicResultRecord>& nicResults);
void ReadPollingNotify(const lynrpc::Message& msg, uint32_t& asyncNotifierId, std::string& errorInfo,
                       uint16_t& columnCount, std::vector<std::string>& result, int& errNo);

// Walks a flat list port by port, where count i says how many consecutive entries belong to port i (the
// CPU and NIC lists of the VMware notification). Never moves past the end of the list.
class CCountedEntryCursor {
 public:
  CCountedEntryCursor(std::vector<uint16_t> counts, std::size_t entryCount)
      : m_counts(std::move(counts)), m_entryCount(entryCount) {}

  // The next port's entries [first, first + count). False when no count is left or the count asks for
  // more entries than remain; the cursor then stays where it is.
  bool Next(std::size_t& first, std::size_t& count);
  // Entries not yet handed out.
  std::size_t Remaining() const { return m_entryCount - m_next; }

 private:
  std::vector<uint16_t> m_counts;
  std::size_t m_entryCount;
  std::size_t m_countIndex = 0;
  std::size_t m_next = 0;
};

}  // namespace configurator
}  // namespace kel
