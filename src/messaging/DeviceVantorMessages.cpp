#include "messaging/DeviceVantorMessages.h"

#include <exception>
#include <memory>
#include <optional>

#include "messaging/BackedArrays.h"

namespace kel {
namespace configurator {

using lynrpc::Message;
using lynrpc::Tm_array;
using lynrpc::Tm_struct;
using lynrpc::Tm_value;

// The lookup gets no length, so the row with the null name is what ends the table; new statuses
// belong above it.
const lynrpc::Tm_enum_entry kDutStatusTable[] = {
    {DUT_STATUS_NONE, "NONE"},
    {DUT_STATUS_SESSION_NOT_OPEN, "SESSION_NOT_OPEN"},
    {DUT_STATUS_INVALID_PARAM, "INVALID_PARAM"},
    {DUT_STATUS_UNKNOWN_ERROR, "UNKNOWN_ERROR"},
    {0, nullptr},
};

// BuildConfigSessionMessage fills these by position, so the order here and the indices there must
// change together. The null entry ends the list.
const char* const kSessionConfigMemberNames[] = {"SessionType",       "SessionStatus", "Port",
                                                 "UserName",          "Password",      "SshVersion",
                                                 "SshAuthentication", "IsSimulated",   nullptr};

// For example, "INVALID_PARAM" gives DUT_STATUS_INVALID_PARAM. Text that is not in the table gets
// whatever answer tms_string_to_enum has for it.
int DutStatusFromText(const std::string& text) { return lynrpc::tms_string_to_enum(text, kDutStatusTable); }

namespace {

// Builders and readers must agree on the group as well as on the name of a member, so both sides
// use this one constant.
constexpr uint32_t G = kDutMemberGroup;

// The clear comes first so that a message object can be used again without members of its previous
// request staying in it.
void Begin(Message& msg, const char* requestName) {
  msg.clear(G);
  msg.set_msg_type(kDutDataMsgType);
  msg.set_request_name(requestName);
}

// The WaitTime member is 16 bits wide, so callers must stay within 65535 for the value to arrive
// unchanged; 70000 would go out as 4464 (70000 - 65536).
uint16_t WaitTime16(uint32_t waitTime) { return static_cast<uint16_t>(waitTime); }

// With copyIds false the message points into the caller's vector, which must then stay alive and
// unmodified for as long as the message or a clone of the array is used. With copyIds true the
// vector may go as soon as the builder returns. An empty list still adds the member, as an empty
// array. The casts give both branches of the conditional one common type.
void AddIdArray(Message& msg, const char* name, const std::vector<uint32_t>& ids, bool copyIds) {
  Tm_array* array = copyIds ? static_cast<Tm_array*>(new Tm_copy_backed_array(ids))
                            : static_cast<Tm_array*>(new Tm_backed_array(ids));
  // The message owns the array from here on, and by the library's contract even when adding fails,
  // so nothing is deleted here.
  msg.add_member_and_own(G, name, array);
}

// The unique_ptr frees the half-filled array if adding a text throws; release() then gives it up
// at the moment the message takes it over.
void AddTextArray(Message& msg, const char* name, const std::vector<std::string>& texts) {
  auto array = std::make_unique<Tm_array>(lynrpc::TMV_STRING);
  array->reserve(static_cast<int>(texts.size()));
  for (const std::string& text : texts) array->add_member(text);
  msg.add_member_and_own(G, name, array.release());
}

// Replaces what the vector held instead of appending. If a getter throws partway, the vector keeps
// the texts read up to that point.
void ReadTexts(const Tm_array& array, std::vector<std::string>& out) {
  out.clear();
  const int count = array.get_member_count();
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(array.get_member_string(i));
}

// Reads id lists such as those AddIdArray writes: the uint32 getter is the one that backed arrays
// answer.
void ReadUint32s(const Tm_array& array, std::vector<uint32_t>& out) {
  out.clear();
  const int count = array.get_member_count();
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(array.get_member_uint32(i));
}

// Kept apart from ReadUint32s because the getter has to match the element type of the array;
// asking a uint32 array for uint16 is a type mismatch, not a conversion.
void ReadUint16s(const Tm_array& array, std::vector<uint16_t>& out) {
  out.clear();
  const int count = array.get_member_count();
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(array.get_member_uint16(i));
}

// Reads a record's fields, each as the wire type of its own type, in the record's wire order. A member is
// looked for first where the Device Vantor puts it, at its field's position; member names of a struct are
// unique, so a match there is the one a search by name finds. Text members are always checked, but kept
// only with `keepTexts`.
class CRecordReader {
 public:
  CRecordReader(const Tm_struct& s, bool keepTexts) : m_struct(s), m_keepTexts(keepTexts) {}

  void operator()(const std::string& name, int64_t& out) {
    out = Read(name, lynrpc::TMV_INT64, &Tm_value::as_int64, &Tm_struct::get_member_int64);
  }
  void operator()(const std::string& name, uint64_t& out) {
    out = Read(name, lynrpc::TMV_UINT64, &Tm_value::as_uint64, &Tm_struct::get_member_uint64);
  }
  void operator()(const std::string& name, uint16_t& out) {
    out = Read(name, lynrpc::TMV_UINT16, &Tm_value::as_uint16, &Tm_struct::get_member_uint16);
  }
  void operator()(const std::string& name, double& out) {
    out = Read(name, lynrpc::TMV_DOUBLE, &Tm_value::as_double, &Tm_struct::get_member_double);
  }
  void operator()(const std::string& name, std::string& out) {
    const std::string& text =
        Read(name, lynrpc::TMV_STRING, &Tm_value::as_string, &Tm_struct::get_member_string);
    if (m_keepTexts) out = text;
  }

 private:
  // The member at the next field's position when it has this name and type, else the member of this name
  // (the library's getter throws for one that is missing or of another type).
  template <typename T>
  T Read(const std::string& name, lynrpc::Tm_value_type type, T (Tm_value::*at)() const,
         T (Tm_struct::*byName)(const std::string&) const) {
    const auto& members = m_struct.members();
    const std::size_t position = m_position++;
    if (position < members.size() && members[position].name == name && members[position].value.type() == type)
      return (members[position].value.*at)();
    return (m_struct.*byName)(name);
  }

  const Tm_struct& m_struct;
  bool m_keepTexts;
  std::size_t m_position = 0;
};

// One record per entry of a struct list.
template <typename Record>
void ReadRecords(const Tm_array& array, std::vector<Record>& out, bool keepTexts = true) {
  out.clear();
  const int count = array.get_member_count();
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Record r;
    r.ForEachWireMember(CRecordReader(array.get_member_struct(i), keepTexts));
    out.push_back(std::move(r));
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Builders

void BuildConfigDeviceVantorMessage(Message& msg, const std::string& workspace, const std::string& tclLibPath,
                                    const std::string& deviceVantorPath, const std::string& edcScriptPath) {
  // The four paths are sent as given; empty or nonexistent ones are not detected here.
  Begin(msg, kDutConfigDeviceVantor);
  msg.add_member(G, "Workspace", workspace);
  msg.add_member(G, "TclLibPath", tclLibPath);
  msg.add_member(G, "DeviceVantorPath", deviceVantorPath);
  msg.add_member(G, "EdcScriptPath", edcScriptPath);
}

void BuildConfigSessionMessage(Message& msg, uint32_t sessionId, const std::string& sessionName,
                               const std::string& sessionProfile, const std::string& startSessionTestCaseFile,
                               const std::string& stopSessionTestCaseFile, const std::string& hostName,
                               const SessionConfigValues& sessionConfig,
                               const std::string& privilegedPassword) {
  Begin(msg, kDutConfigSession);
  msg.add_member(G, "SessionId", sessionId);
  msg.add_member(G, "SessionName", sessionName);
  msg.add_member(G, "SessionProfile", sessionProfile);
  msg.add_member(G, "StartSessionTestCaseFile", startSessionTestCaseFile);
  msg.add_member(G, "StopSessionTestCaseFile", stopSessionTestCaseFile);
  msg.add_member(G, "HostName", hostName);
  // Held by a unique_ptr so that an exception in one of the adds below frees the structure.
  auto config = std::make_unique<Tm_prenamed_struct>();
  // The name table has to be in place before the adds, which refer to its entries by index.
  config->clear(kSessionConfigMemberNames);
  config->add_member(0, sessionConfig.sessionType);
  config->add_member(1, sessionConfig.sessionStatus);
  // Index 2 is "Port", the third entry of kSessionConfigMemberNames; the last one used, 7, is
  // "IsSimulated", just before the null.
  config->add_member(2, sessionConfig.port);
  config->add_member(3, sessionConfig.userName);
  config->add_member(4, sessionConfig.password);
  config->add_member(5, sessionConfig.sshVersion);
  config->add_member(6, sessionConfig.sshAuthentication);
  config->add_member(7, sessionConfig.isSimulated);
  // The cast states which add_member_and_own overload is meant, that for structures, and ownership
  // passes to the message with the call.
  msg.add_member_and_own(G, "SessionConfig", static_cast<Tm_struct*>(config.release()));
  // Sent as a member of the message itself, beside SessionConfig and not inside it.
  msg.add_member(G, "PrivilegedPassword", privilegedPassword);
}

void BuildConfigPortsMessage(Message& msg, uint32_t sessionId, const std::string& testCaseFile,
                             const std::vector<uint32_t>& portIds, const std::vector<std::string>& portNames,
                             bool copyIds) {
  Begin(msg, kDutConfigPorts);
  msg.add_member(G, "SessionId", sessionId);
  msg.add_member(G, "TestCaseFile", testCaseFile);
  // copyIds governs the ids alone; the names always go into an ordinary library array. The lengths
  // of the two lists are not compared here.
  AddIdArray(msg, "PortIdList", portIds, copyIds);
  AddTextArray(msg, "PortList", portNames);
}

namespace {

// StartSession and StopSession share one shape.
void BuildSessionRequest(Message& msg, const char* requestName, uint32_t sessionId, uint32_t waitTime) {
  Begin(msg, requestName);
  msg.add_member(G, "SessionId", sessionId);
  // The argument's C++ type selects the overload and with it the member's type. Without WaitTime16
  // this would go out as uint32, and a getter for uint16 would not match it.
  msg.add_member(G, "WaitTime", WaitTime16(waitTime));
}

}  // namespace

void BuildStartSessionMessage(Message& msg, uint32_t sessionId, uint32_t waitTime) {
  BuildSessionRequest(msg, kDutStartSession, sessionId, waitTime);
}

void BuildStopSessionMessage(Message& msg, uint32_t sessionId, uint32_t waitTime) {
  BuildSessionRequest(msg, kDutStopSession, sessionId, waitTime);
}

// Unlike starting and stopping, deleting carries no WaitTime.
void BuildDeleteSessionMessage(Message& msg, uint32_t sessionId) {
  Begin(msg, kDutDeleteSession);
  msg.add_member(G, "SessionId", sessionId);
}

void BuildLoadConfigMessage(Message& msg, uint32_t sessionId, const std::string& testCaseFile,
                            uint8_t sourceFrom, const std::string& ipAddr, const std::string& sourceFileName,
                            bool activeImmediately, uint32_t waitTime) {
  Begin(msg, kDutLoadConfig);
  msg.add_member(G, "SessionId", sessionId);
  msg.add_member(G, "TestCaseFile", testCaseFile);
  // The uint8_t parameter makes this a uint8 member, just as the bool makes ActiveImmediately a
  // bool member; widening a parameter's type would change what the receiver has to read.
  msg.add_member(G, "SourceFrom", sourceFrom);
  msg.add_member(G, "IpAddr", ipAddr);
  msg.add_member(G, "SourceFileName", sourceFileName);
  msg.add_member(G, "ActiveImmediately", activeImmediately);
  msg.add_member(G, "WaitTime", WaitTime16(waitTime));
}

// The counterpart of BuildLoadConfigMessage: a destination takes the place of the source, and
// there is no ActiveImmediately.
void BuildWriteConfigMessage(Message& msg, uint32_t sessionId, const std::string& testCaseFile,
                             uint8_t destLocation, const std::string& ipAddr,
                             const std::string& fileNameToSave, uint32_t waitTime) {
  Begin(msg, kDutWriteConfig);
  msg.add_member(G, "SessionId", sessionId);
  msg.add_member(G, "TestCaseFile", testCaseFile);
  msg.add_member(G, "DestLocation", destLocation);
  msg.add_member(G, "IpAddr", ipAddr);
  msg.add_member(G, "FileNameToSave", fileNameToSave);
  msg.add_member(G, "WaitTime", WaitTime16(waitTime));
}

namespace {

// Reset, CustomizedCommand and GetAllPorts share one shape.
void BuildTestCaseRequest(Message& msg, const char* requestName, uint32_t sessionId,
                          const std::string& testCaseFile, uint32_t waitTime) {
  // BuildGetPortStatusMessage also starts from this shape and then adds its id list.
  Begin(msg, requestName);
  msg.add_member(G, "SessionId", sessionId);
  msg.add_member(G, "TestCaseFile", testCaseFile);
  msg.add_member(G, "WaitTime", WaitTime16(waitTime));
}

}  // namespace

void BuildResetMessage(Message& msg, uint32_t sessionId, const std::string& testCaseFile, uint32_t waitTime) {
  BuildTestCaseRequest(msg, kDutReset, sessionId, testCaseFile, waitTime);
}

void BuildCustomizedCommandMessage(Message& msg, uint32_t sessionId, const std::string& testCaseFile,
                                   uint32_t waitTime) {
  BuildTestCaseRequest(msg, kDutCustomizedCommand, sessionId, testCaseFile, waitTime);
}

void BuildGetAllPortsMessage(Message& msg, uint32_t sessionId, const std::string& testCaseFile,
                             uint32_t waitTime) {
  BuildTestCaseRequest(msg, kDutGetAllPorts, sessionId, testCaseFile, waitTime);
}

void BuildGetPortStatusMessage(Message& msg, uint32_t sessionId, const std::string& testCaseFile,
                               uint32_t waitTime, const std::vector<uint32_t>& portIds, bool copyIds) {
  BuildTestCaseRequest(msg, kDutGetPortStatus, sessionId, testCaseFile, waitTime);
  // Has to follow BuildTestCaseRequest, whose Begin would otherwise clear the array away again.
  AddIdArray(msg, "PortIdList", portIds, copyIds);
}

void BuildRequestPortStatsNotificationMessage(Message& msg, uint32_t asyncNotifierId, uint32_t sessionId,
                                              const std::string& testCaseFile,
                                              const std::vector<uint32_t>& portIds, bool copyIds) {
  Begin(msg, kDutRequestPortStatsNotification);
  msg.add_member(G, "asyncNotifierId", asyncNotifierId);
  // The interval is a fixed constant here, whereas BuildRequestPollingNotificationMessage lets its
  // caller choose one.
  msg.add_member(G, "asyncNotifierIntervalMsec", kPortStatsNotifyIntervalMsec);
  msg.add_member(G, "SessionId", sessionId);
  msg.add_member(G, "TestCaseFile", testCaseFile);
  AddIdArray(msg, "PortIdList", portIds, copyIds);
}

// Neither session nor ports are repeated, so the notifier id alone has to identify the request
// being withdrawn; it must be the one given to BuildRequestPortStatsNotificationMessage.
void BuildDeletePortStatsNotificationMessage(Message& msg, uint32_t asyncNotifierId) {
  Begin(msg, kDutDeletePortStatsNotification);
  msg.add_member(G, "asyncNotifierId", asyncNotifierId);
}

// The interval is passed on as a full uint32, without the 16-bit narrowing that WaitTime gets, and
// no id list is sent.
void BuildRequestPollingNotificationMessage(Message& msg, uint32_t asyncNotifierId,
                                            uint32_t asyncNotifierIntervalMsec, uint32_t sessionId,
                                            const std::string& testCaseFile) {
  Begin(msg, kDutRequestPollingNotification);
  msg.add_member(G, "asyncNotifierId", asyncNotifierId);
  msg.add_member(G, "asyncNotifierIntervalMsec", asyncNotifierIntervalMsec);
  msg.add_member(G, "SessionId", sessionId);
  msg.add_member(G, "TestCaseFile", testCaseFile);
}

void BuildDeletePollingNotificationMessage(Message& msg, uint32_t asyncNotifierId) {
  Begin(msg, kDutDeletePollingNotification);
  msg.add_member(G, "asyncNotifierId", asyncNotifierId);
}

// Brings its own Workspace, so BuildTestCaseRequest does not fit, although the other three members
// are the same.
void BuildRunRecordedFileMessage(Message& msg, uint32_t sessionId, const std::string& workspace,
                                 const std::string& testCaseFile, uint32_t waitTime) {
  Begin(msg, kDutRunRecordedFile);
  msg.add_member(G, "SessionId", sessionId);
  msg.add_member(G, "Workspace", workspace);
  msg.add_member(G, "TestCaseFile", testCaseFile);
  msg.add_member(G, "WaitTime", WaitTime16(waitTime));
}

// ---------------------------------------------------------------------------------------------------------
// Readers

ReturnReply ReadReturnReply(const Message& msg) {
  ReturnReply reply;
  reply.ok = msg.get_member_bool(G, "Return");
  reply.errorInfo = msg.get_member_string(G, "ErrorInfo");
  return reply;
}

ConfigPortsReply ReadConfigPortsReply(const Message& msg) {
  ConfigPortsReply reply;
  static_cast<ReturnReply&>(reply) = ReadReturnReply(msg);
  if (reply.ok) ReadUint32s(msg.get_member_array(G, "InvalidPortList"), reply.invalidPortIds);
  return reply;
}

CustomizedCommandReply ReadCustomizedCommandReply(const Message& msg) {
  CustomizedCommandReply reply;
  static_cast<ReturnReply&>(reply) = ReadReturnReply(msg);
  if (reply.ok) {
    reply.columnCount = msg.get_member_uint16(G, "ColumnCount");
    ReadTexts(msg.get_member_array(G, "Result"), reply.result);
  }
  return reply;
}

GetAllPortsReply ReadGetAllPortsReply(const Message& msg) {
  GetAllPortsReply reply;
  static_cast<ReturnReply&>(reply) = ReadReturnReply(msg);
  if (reply.ok) {
    ReadTexts(msg.get_member_array(G, "PortList"), reply.portList);
    ReadTexts(msg.get_member_array(G, "PortStatusList"), reply.portStatusList);
  }
  return reply;
}

GetPortStatusReply ReadGetPortStatusReply(const Message& msg) {
  GetPortStatusReply reply;
  reply.errNo = DutStatusFromText(msg.get_member_string(G, "ErrNo"));
  reply.errorInfo = msg.get_member_string(G, "ErrorInfo");
  if (reply.HasStatuses()) ReadTexts(msg.get_member_array(G, "PortStatusList"), reply.portStatusList);
  return reply;
}

RunRecordedFileReply ReadRunRecordedFileReply(const Message& msg) {
  RunRecordedFileReply reply;
  try {
    reply.status = DutStatusFromText(msg.get_member_string(G, "Return"));
    reply.errorInfo = msg.get_member_string(G, "ErrorInfo");
    reply.columnCount = msg.get_member_uint16(G, "ColumnCount");
    ReadTexts(msg.get_member_array(G, "Result"), reply.result);
    return reply;
  } catch (const std::exception&) {
    // The host answers a lost connection with a bool Return and the reason in ErrorInfo; anything else
    // that does not read as this reply is refused with the first member that did not.
    std::optional<ReturnReply> lost;
    try {
      lost = ReadReturnReply(msg);
    } catch (const std::exception&) {
    }
    if (!lost || lost->ok || lost->errorInfo.empty()) throw;
    RunRecordedFileReply failed;
    failed.errorInfo = lost->errorInfo;
    return failed;
  }
}

void ReadPortStatsNotify(const Message& msg, uint32_t& asyncNotifierId, std::vector<uint32_t>& portIds,
                         std::vector<PortStatsRecord>& results, int& errNo, std::string& errorInfo,
                         bool withTimestamps) {
  asyncNotifierId = msg.get_member_uint32(G, "asyncNotifierId");
  ReadUint32s(msg.get_member_array(G, "PortIdList"), portIds);
  ReadRecords(msg.get_member_array(G, "ResultList"), results, withTimestamps);
  errNo = DutStatusFromText(msg.get_member_string(G, "ErrNo"));
  errorInfo = msg.get_member_string(G, "ErrorInfo");
}

void ReadPortStatsVmwareNotify(const Message& msg, uint32_t& asyncNotifierId, std::vector<uint32_t>& portIds,
                               std::vector<VmwareResultRecord>& vmwareResults,
                               std::vector<uint16_t>& cpuCounts, std::vector<CpuResultRecord>& cpuResults,
                               std::vector<uint16_t>& nicCounts, std::vector<NicResultRecord>& nicResults) {
  asyncNotifierId = msg.get_member_uint32(G, "asyncNotifierId");
  ReadUint32s(msg.get_member_array(G, "PortIdList"), portIds);
  ReadRecords(msg.get_member_array(G, "VmwareResultList"), vmwareResults);
  ReadUint16s(msg.get_member_array(G, "CpuCountList"), cpuCounts);
  ReadRecords(msg.get_member_array(G, "CpuResultList"), cpuResults);
  ReadUint16s(msg.get_member_array(G, "NicCountList"), nicCounts);
  ReadRecords(msg.get_member_array(G, "NicResultList"), nicResults);
}

void ReadPollingNotify(const Message& msg, uint32_t& asyncNotifierId, std::string& errorInfo,
                       uint16_t& columnCount, std::vector<std::string>& result, int& errNo) {
  // This notification has no port list; the notifier id is what ties it to its request.
  asyncNotifierId = msg.get_member_uint32(G, "asyncNotifierId");
  errorInfo = msg.get_member_string(G, "ErrorInfo");
  columnCount = msg.get_member_uint16(G, "ColumnCount");
  ReadTexts(msg.get_member_array(G, "Result"), result);
  errNo = DutStatusFromText(msg.get_member_string(G, "ErrNo"));
}

// Hands out the next run as a start index and a length. With counts 2, 0, 3 over 5 entries,
// starting at entry 0, the calls give (0, 2), (2, 0) and (2, 3), then false. With 4 entries the
// third call fails, as 3 is more than the 2 left. A false result leaves first, count and the
// cursor untouched, so repeated calls keep failing; it does not tell whether the counts ran out or
// the entries fell short.
bool CCountedEntryCursor::Next(std::size_t& first, std::size_t& count) {
  if (m_countIndex >= m_counts.size()) return false;
  const std::size_t want = m_counts[m_countIndex];
  // Comparing with what is left avoids the sum m_next + want, which could wrap around. The
  // subtraction cannot wrap as long as m_next stays within m_entryCount, which this test preserves
  // at each step.
  if (want > m_entryCount - m_next) return false;
  first = m_next;
  count = want;
  // Moves on by the run just handed out, and only after the check. A zero count leaves m_next in
  // place but still uses up its entry in m_counts, so the next count is read on the following
  // call.
  m_next += want;
  ++m_countIndex;
  return true;
}

}  // namespace configurator
}  // namespace kel
