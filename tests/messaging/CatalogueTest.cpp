// Builders and readers of the Device Vantor messages, without a peer.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "CatalogueCases.h"
#include "lynrpc/lynrpc.h"
#include "messaging/DeviceVantorMessages.h"

namespace kel {
namespace configurator {
namespace {

using lynrpc::Message;
using lynrpc::Tm_array;
using lynrpc::Tm_struct;
using testing_catalogue::CatalogueCases;
using testing_catalogue::Layout;

// Runs every row on a message that is already in use, so leftovers of an earlier request would
// show up in the layout. The message type is set to 5 beforehand to prove that the builder puts it
// back to 0.
TEST(CatalogueTest, EveryRequestHasItsMembersInOrderInGroupOneWithTypeZero) {
  const std::vector<uint32_t> ids = {101, 102};
  const auto cases = CatalogueCases(7, ids);
  // Fixes the number of rows. Without it, a row lost from the table would go unnoticed, because
  // the loop checks just the rows it finds. A new request means raising this number too.
  ASSERT_EQ(cases.size(), 17u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    Message msg;
    // A reused message: the builder replaces group 1 and keeps other groups.
    msg.set_msg_type(5);
    // Stale sits in the group the builder replaces and must vanish. Other, in group 2, must
    // survive.
    msg.add_member(1, "Stale", uint32_t{1});
    msg.add_member(2, "Other", uint32_t{2});
    c.build(msg);
    EXPECT_EQ(msg.get_request_name(), c.request);
    EXPECT_EQ(msg.get_msg_type(), 0);
    // Other comes first because it was in the message before the builder appended its own members.
    // Stale is absent from the expected list, so a builder that merely appended would fail here.
    std::vector<std::string> expected = {"group2:Other(uint32)"};
    expected.insert(expected.end(), c.members.begin(), c.members.end());
    EXPECT_EQ(Layout(msg), expected);
  }
}

// The layout test compares names and types, so this one looks at values. A single message is
// rebuilt several times, which works because each builder replaces the members of the one before.
TEST(CatalogueTest, MemberValues) {
  const std::vector<uint32_t> ids = {101, 102};
  Message msg;
  // The interval is not among the arguments, so the 5000 checked next is the builder's own value.
  BuildRequestPortStatsNotificationMessage(msg, 9, 7, "/t.vxtc", ids, true);
  EXPECT_EQ(msg.get_member_uint32(1, "asyncNotifierIntervalMsec"), 5000u);
  EXPECT_EQ(msg.get_member_uint32(1, "asyncNotifierId"), 9u);
  // The first 1 is the member group, the second an index into the array counted from zero, so the
  // answer is the second id, 102.
  EXPECT_EQ(msg.get_member_array(1, "PortIdList").get_member_uint32(1), 102u);

  BuildRequestPollingNotificationMessage(msg, 9, 10000, 7, "/p.vxtc");
  EXPECT_EQ(msg.get_member_uint32(1, "asyncNotifierIntervalMsec"), 10000u);

  // WaitTime travels as uint16: larger values are narrowed.
  BuildCustomizedCommandMessage(msg, 7, "/c.vxtc", 70000);
  // Narrowing keeps the value modulo 65536: 70000 - 65536 = 4464 is what the member holds. A
  // caller that passes a longer wait gets a shorter one without an error.
  EXPECT_EQ(msg.get_member_uint16(1, "WaitTime"), static_cast<uint16_t>(70000));
  // 65535 is the largest value that passes through unchanged.
  BuildStartSessionMessage(msg, 7, 65535);
  EXPECT_EQ(msg.get_member_uint16(1, "WaitTime"), 65535);

  BuildConfigPortsMessage(msg, 7, "/c.vxtc", ids, {"a", "b"}, false);
  const Tm_array& names = msg.get_member_array(1, "PortList");
  // Stops the test if the array is shorter than expected, since the next line reads index 1.
  ASSERT_EQ(names.get_member_count(), 2);
  EXPECT_EQ(names.get_member_string(1), "b");
}

// Covers the inside of SessionConfig, which the catalogue table shows as a plain "struct". Names,
// types and order are compared first, then a few values.
TEST(CatalogueTest, SessionConfigIsAPrenamedStructInIndexOrder) {
  SessionConfigValues v;
  v.sessionType = 2;
  v.sessionStatus = 1;
  v.port = 2222;
  v.userName = "root";
  v.password = "pw";
  // Zero is still a value to send: SshVersion and SshAuthentication must appear in the layout
  // although both are 0 here.
  v.sshVersion = 0;
  v.sshAuthentication = 0;
  v.isSimulated = true;
  Message msg;
  BuildConfigSessionMessage(msg, 7, "dut1", "common_ssh_", "/s.vxtc", "/e.vxtc", "10.0.0.7", v, "enable");
  const Tm_struct& s = msg.get_member_struct(1, "SessionConfig");
  std::vector<std::string> layout;
  for (const auto& m : s.members())
    layout.push_back(m.name + "(" + lynrpc::tm_type_name(m.value.type()) + ")");
  // The expected order is the order in which the members lie in the struct. Port is uint16 while
  // the other numbers are uint8, so 2222 fits.
  EXPECT_EQ(layout, (std::vector<std::string>{"SessionType(uint8)", "SessionStatus(uint8)", "Port(uint16)",
                                              "UserName(string)", "Password(string)", "SshVersion(uint8)",
                                              "SshAuthentication(uint8)", "IsSimulated(bool)"}));
  EXPECT_EQ(s.get_member_uint16("Port"), 2222);
  EXPECT_EQ(s.get_member_string("Password"), "pw");
  EXPECT_TRUE(s.get_member_bool("IsSimulated"));
  EXPECT_EQ(msg.get_member_string(1, "PrivilegedPassword"), "enable");
}

// The texts must match exactly: "NONE" gives 0, but the lower-case "none" is unknown and gives -1.
// As -1 is none of the four statuses, a caller can tell an unknown text from UNKNOWN_ERROR, which
// is 3.
TEST(CatalogueTest, StatusTextsMapThroughTheTable) {
  const std::pair<const char*, int> cases[] = {{"NONE", 0},          {"SESSION_NOT_OPEN", 1},
                                               {"INVALID_PARAM", 2}, {"UNKNOWN_ERROR", 3},
                                               {"none", -1},         {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(DutStatusFromText(c.first), c.second) << c.first;
}

// Returns a heap array that the caller must hand on, as the tests do through add_member_and_own. A
// result that is dropped would leak.
Tm_array* Texts(std::initializer_list<const char*> texts) {
  auto* a = new Tm_array(lynrpc::TMV_STRING);
  for (const char* t : texts) a->add_member(t);
  return a;
}

Message Outcome(bool ret, const char* errorInfo) {
  Message m;
  m.add_member(1, "Return", ret);
  m.add_member(1, "ErrorInfo", errorInfo);
  return m;
}

TEST(CatalogueTest, ReplyReadersReadWhatASuccessCarriesOnlyAfterOne) {
  // What the host answers for a request whose connection was lost: no lists, no columns.
  const Message lost = Outcome(false, "connection to dut was lost: reset");
  const ConfigPortsReply ports = ReadConfigPortsReply(lost);
  const CustomizedCommandReply custom = ReadCustomizedCommandReply(lost);
  const GetAllPortsReply all = ReadGetAllPortsReply(lost);
  for (const ReturnReply& r :
       {static_cast<const ReturnReply&>(ports), static_cast<const ReturnReply&>(custom),
        static_cast<const ReturnReply&>(all), ReadReturnReply(lost)}) {
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorInfo, "connection to dut was lost: reset");
  }
  EXPECT_TRUE(ports.invalidPortIds.empty());
  EXPECT_EQ(custom.columnCount, 0);
  EXPECT_TRUE(custom.result.empty());
  EXPECT_TRUE(all.portList.empty() && all.portStatusList.empty());

  Message passed = Outcome(true, "");
  passed.add_member(1, "ColumnCount", uint16_t{2});
  passed.add_member_and_own(1, "Result", Texts({"1.5", "up"}));
  auto* invalid = new Tm_array(lynrpc::TMV_UINT32);
  invalid->add_member(uint32_t{77});
  passed.add_member_and_own(1, "InvalidPortList", invalid);
  passed.add_member_and_own(1, "PortList", Texts({"ge-0/0/1"}));
  passed.add_member_and_own(1, "PortStatusList", Texts({"DOWN"}));
  EXPECT_TRUE(ReadReturnReply(passed).ok);
  EXPECT_EQ(ReadConfigPortsReply(passed).invalidPortIds, (std::vector<uint32_t>{77}));
  const CustomizedCommandReply columns = ReadCustomizedCommandReply(passed);
  EXPECT_TRUE(columns.ok);
  EXPECT_EQ(columns.columnCount, 2);
  EXPECT_EQ(columns.result, (std::vector<std::string>{"1.5", "up"}));
  const GetAllPortsReply listed = ReadGetAllPortsReply(passed);
  EXPECT_EQ(listed.portList, (std::vector<std::string>{"ge-0/0/1"}));
  EXPECT_EQ(listed.portStatusList, (std::vector<std::string>{"DOWN"}));
}

TEST(CatalogueTest, PortStatusListIsReadUnlessTheStatusSaysNoneWasRead) {
  const struct {
    const char* errNo;
    int number;
    bool hasList;
  } cases[] = {{"NONE", DUT_STATUS_NONE, true},
               {"INVALID_PARAM", DUT_STATUS_INVALID_PARAM, true},
               {"what", -1, true},
               {"SESSION_NOT_OPEN", DUT_STATUS_SESSION_NOT_OPEN, false},
               {"UNKNOWN_ERROR", DUT_STATUS_UNKNOWN_ERROR, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errNo);
    Message reply;
    reply.add_member(1, "ErrNo", c.errNo);
    reply.add_member(1, "ErrorInfo", "collector down");
    if (!c.hasList) {
      const GetPortStatusReply r = ReadGetPortStatusReply(reply);
      EXPECT_EQ(r.errNo, c.number);
      EXPECT_EQ(r.errorInfo, "collector down");
      EXPECT_TRUE(r.portStatusList.empty());
      continue;
    }
    EXPECT_THROW(ReadGetPortStatusReply(reply), lynrpc::Tm_exception);
    reply.add_member_and_own(1, "PortStatusList", Texts({"UP", "DOWN"}));
    const GetPortStatusReply r = ReadGetPortStatusReply(reply);
    EXPECT_EQ(r.errNo, c.number);
    EXPECT_EQ(r.portStatusList, (std::vector<std::string>{"UP", "DOWN"}));
  }
}

TEST(CatalogueTest, RunRecordedFileReplyTakesTheLostConnectionFormAndNoOtherBoolReturn) {
  Message run;
  run.add_member(1, "Return", "INVALID_PARAM");
  run.add_member(1, "ErrorInfo", "no such file");
  run.add_member(1, "ColumnCount", uint16_t{1});
  run.add_member_and_own(1, "Result", Texts({"45%"}));
  RunRecordedFileReply r = ReadRunRecordedFileReply(run);
  EXPECT_EQ(r.status, DUT_STATUS_INVALID_PARAM);
  EXPECT_FALSE(r.Succeeded());
  EXPECT_EQ(r.errorInfo, "no such file");
  EXPECT_EQ(r.columnCount, 1);
  EXPECT_EQ(r.result, (std::vector<std::string>{"45%"}));

  r = ReadRunRecordedFileReply(Outcome(false, "connection to dut was lost: reset"));
  EXPECT_EQ(r.status, DUT_STATUS_UNKNOWN_ERROR);
  EXPECT_EQ(r.errorInfo, "connection to dut was lost: reset");
  EXPECT_TRUE(r.result.empty());

  // A bool Return that is no lost connection is refused as the status text's read refuses it.
  for (const Message& m : {Outcome(true, ""), Outcome(true, "odd"), Outcome(false, "")}) {
    try {
      ReadRunRecordedFileReply(m);
      ADD_FAILURE() << "read";
    } catch (const lynrpc::Tm_type_mismatch_exception& e) {
      EXPECT_EQ(std::string(e.what()), "Message member 'Return' in group 1 is bool, not string");
    }
  }
}

TEST(CatalogueTest, AMissingOrMistypedMemberIsTheLibrarysException) {
  Message reply;
  reply.add_member(1, "Return", "NONE");  // a status text where a bool is read
  reply.add_member(1, "ErrorInfo", "");
  EXPECT_THROW(ReadReturnReply(reply), lynrpc::Tm_type_mismatch_exception);
  EXPECT_THROW(ReadConfigPortsReply(Outcome(true, "")), lynrpc::Tm_exception);
  EXPECT_THROW(ReadCustomizedCommandReply(Outcome(true, "")), lynrpc::Tm_exception);
  EXPECT_THROW(ReadGetAllPortsReply(Outcome(true, "")), lynrpc::Tm_exception);
  Message noColumns;
  noColumns.add_member(1, "Return", "NONE");
  noColumns.add_member(1, "ErrorInfo", "");
  EXPECT_THROW(ReadRunRecordedFileReply(noColumns), lynrpc::Tm_exception);
}

// Makes one heap entry for a struct array, which takes it over through add_member_and_own. The
// members that follow from id tell the entries apart; the others are the same in each.
Tm_struct* CpuEntry(uint64_t id) {
  auto* s = new Tm_struct;
  s->add_member("CpuId", id);
  s->add_member("TotalCpuTimeReadyState", uint64_t{1});
  s->add_member("TotalCpuTimeWaitState", uint64_t{2});
  s->add_member("TotalCpuTimeSystemProcesses", uint64_t{3});
  s->add_member("TotalCpuTimeWaitingForSwapIn", uint64_t{4});
  s->add_member("AvgCpuMhzUsage", uint64_t{5});
  // Derived from id so that a test can see which entry it reads: id 2 gives 200.
  s->add_member("TotalUsedCpuTime", id * 100);
  return s;
}

// Entries differ in NicId alone; the rates and packet counts are fixed.
Tm_struct* NicEntry(uint64_t id) {
  auto* s = new Tm_struct;
  s->add_member("NicId", id);
  s->add_member("TotalRxPackets", uint64_t{10});
  s->add_member("TotalTxPackets", uint64_t{11});
  s->add_member("AvgRxRate", uint64_t{12});
  s->add_member("AvgTxRate", uint64_t{13});
  return s;
}

// The two counts are parameters so that a test can make them disagree with the separate count
// lists of the message.
Tm_struct* VmwareEntry(uint16_t cpus, uint16_t nics) {
  auto* s = new Tm_struct;
  s->add_member("AggregateNetworkPerformance", uint64_t{1000});
  s->add_member("TotalCpuTimeReadyState", uint64_t{1});
  s->add_member("TotalCpuTimeWaitingForSwapIn", uint64_t{2});
  // 37.5 and 12.25 have exact binary forms, so they can be compared after the trip through the
  // message without rounding.
  s->add_member("AvgCpuPercentageUsage", 37.5);
  s->add_member("AvgCpuMhzUsage", uint64_t{2400});
  s->add_member("MemoryActivelyUsed", uint64_t{4096});
  s->add_member("MemoryPercentUsage", 12.25);
  s->add_member("AvgRxRate", uint64_t{3});
  s->add_member("AvgTxRate", uint64_t{4});
  s->add_member("CpuCount", cpus);
  s->add_member("NicCount", nics);
  s->add_member("Timestamp", "2024-05-01 10:00:00");
  return s;
}

// The loop variable is uint16_t to match the element type the array was created with.
Tm_array* Uint16s(std::initializer_list<uint16_t> values) {
  auto* a = new Tm_array(lynrpc::TMV_UINT16);
  for (uint16_t v : values) a->add_member(v);
  return a;
}

TEST(CatalogueTest, VmwareNotifyCountsAreConsumedPortByPort) {
  Message n;
  n.set_request_name(kDutPortStatsVmwareNotify);
  n.add_member(1, "asyncNotifierId", uint32_t{55});
  auto* ports = new Tm_array(lynrpc::TMV_UINT32);
  ports->add_member(uint32_t{201});
  ports->add_member(uint32_t{202});
  n.add_member_and_own(1, "PortIdList", ports);
  auto* vm = new Tm_array(lynrpc::TMV_STRUCT);
  vm->add_member_and_own(VmwareEntry(9, 9));  // the entries' own counts are not what splits the lists
  // Members are found by name in any order.
  auto* reversed = new Tm_struct;
  const std::unique_ptr<Tm_struct> inOrder(VmwareEntry(9, 8));
  for (auto m = inOrder->members().rbegin(); m != inOrder->members().rend(); ++m)
    reversed->add_member(m->name, m->value);
  vm->add_member_and_own(reversed);
  n.add_member_and_own(1, "VmwareResultList", vm);
  n.add_member_and_own(1, "CpuCountList", Uint16s({2, 1}));
  auto* cpus = new Tm_array(lynrpc::TMV_STRUCT);
  for (uint64_t id : {0, 1, 2}) cpus->add_member_and_own(CpuEntry(id));
  n.add_member_and_own(1, "CpuResultList", cpus);
  n.add_member_and_own(1, "NicCountList", Uint16s({1, 1}));
  auto* nics = new Tm_array(lynrpc::TMV_STRUCT);
  for (uint64_t id : {0, 1}) nics->add_member_and_own(NicEntry(id));
  n.add_member_and_own(1, "NicResultList", nics);

  uint32_t notifier = 0;
  std::vector<uint32_t> portIds;
  std::vector<VmwareResultRecord> vmware;
  std::vector<uint16_t> cpuCounts, nicCounts;
  std::vector<CpuResultRecord> cpuResults;
  std::vector<NicResultRecord> nicResults;
  ReadPortStatsVmwareNotify(n, notifier, portIds, vmware, cpuCounts, cpuResults, nicCounts, nicResults);
  EXPECT_EQ(notifier, 55u);
  EXPECT_EQ(portIds, (std::vector<uint32_t>{201, 202}));
  ASSERT_EQ(vmware.size(), 2u);
  EXPECT_DOUBLE_EQ(vmware[0].avgCpuPercentageUsage, 37.5);
  EXPECT_DOUBLE_EQ(vmware[0].memoryPercentUsage, 12.25);
  EXPECT_EQ(vmware[0].avgCpuMhzUsage, 2400u);
  EXPECT_EQ(vmware[1].timestamp, "2024-05-01 10:00:00");
  EXPECT_EQ(vmware[1].aggregateNetworkPerformance, 1000u);
  EXPECT_DOUBLE_EQ(vmware[1].memoryPercentUsage, 12.25);
  EXPECT_EQ(vmware[1].avgCpuMhzUsage, 2400u);
  EXPECT_EQ(vmware[1].avgRxRate, 3u);
  EXPECT_EQ(vmware[1].cpuCount, 9);
  EXPECT_EQ(vmware[1].nicCount, 8);
  ASSERT_EQ(cpuResults.size(), 3u);
  EXPECT_EQ(cpuResults[2].totalUsedCpuTime, 200u);
  EXPECT_EQ(nicResults[1].avgTxRate, 13u);

  CCountedEntryCursor cursor(cpuCounts, cpuResults.size());
  std::size_t first = 99, count = 99;
  ASSERT_TRUE(cursor.Next(first, count));
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(count, 2u);
  ASSERT_TRUE(cursor.Next(first, count));
  EXPECT_EQ(first, 2u);
  EXPECT_EQ(count, 1u);
  EXPECT_FALSE(cursor.Next(first, count));  // no count left
  EXPECT_EQ(cursor.Remaining(), 0u);
}

// Counts come from the peer and may claim more than the list holds. Next then returns false, so a
// caller that stops on false does not index past the end.
TEST(CatalogueTest, CountedCursorNeverPassesTheEndOfItsList) {
  // The counts add up to 7 for a list of 3. The first takes 1 and leaves 2, and the second asks
  // for 5 and is refused.
  CCountedEntryCursor cursor({1, 5, 1}, 3);
  std::size_t first = 0, count = 0;
  ASSERT_TRUE(cursor.Next(first, count));
  EXPECT_FALSE(cursor.Next(first, count));  // asks for 5 of the 2 left
  // The refused call has not moved first on to 1, nor has it used up entries: two still remain.
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(cursor.Remaining(), 2u);
}

TEST(CatalogueTest, PortStatsAndPollingNotifyReaders) {
  Message n;
  n.add_member(1, "asyncNotifierId", uint32_t{8});
  auto* ports = new Tm_array(lynrpc::TMV_UINT32);
  ports->add_member(uint32_t{301});
  n.add_member_and_own(1, "PortIdList", ports);
  auto* stats = new Tm_array(lynrpc::TMV_STRUCT);
  auto* entry = new Tm_struct;
  entry->add_member("Timestamp", "2024-05-01 10:00:05");
  entry->add_member("TotalTxCount", int64_t{10});
  entry->add_member("TotalRxCount", int64_t{20});
  entry->add_member("TotalTxRate", int64_t{-1});
  entry->add_member("TotalRxRate", std::numeric_limits<int64_t>::max());
  stats->add_member_and_own(entry);
  n.add_member_and_own(1, "ResultList", stats);
  n.add_member(1, "ErrNo", "NONE");
  n.add_member(1, "ErrorInfo", "");

  uint32_t notifier = 0;
  std::vector<uint32_t> portIds = {1, 2, 3};
  std::vector<PortStatsRecord> records(4);
  int errNo = -1;
  std::string info = "x";
  ReadPortStatsNotify(n, notifier, portIds, records, errNo, info);
  EXPECT_EQ(portIds, (std::vector<uint32_t>{301}));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].timestamp, "2024-05-01 10:00:05");
  EXPECT_EQ(records[0].totalRxCount, 20);
  EXPECT_EQ(records[0].totalTxRate, -1);
  EXPECT_EQ(records[0].totalRxRate, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(errNo, DUT_STATUS_NONE);
  EXPECT_EQ(info, "");

  // Without time stamps the counters are the same; the stamp is still required.
  ReadPortStatsNotify(n, notifier, portIds, records, errNo, info, false);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].timestamp, "");
  EXPECT_EQ(records[0].totalTxCount, 10);
  EXPECT_EQ(records[0].totalRxRate, std::numeric_limits<int64_t>::max());
  {
    // Members in another order, and one without its stamp.
    auto notifyWith = [](Tm_struct* entry) {
      Message m;
      m.add_member(1, "asyncNotifierId", uint32_t{8});
      auto* ids = new Tm_array(lynrpc::TMV_UINT32);
      ids->add_member(uint32_t{301});
      m.add_member_and_own(1, "PortIdList", ids);
      auto* list = new Tm_array(lynrpc::TMV_STRUCT);
      list->add_member_and_own(entry);
      m.add_member_and_own(1, "ResultList", list);
      m.add_member(1, "ErrNo", "NONE");
      m.add_member(1, "ErrorInfo", "");
      return m;
    };
    auto* shuffled = new Tm_struct;
    shuffled->add_member("TotalRxRate", int64_t{4});
    shuffled->add_member("TotalTxRate", int64_t{3});
    shuffled->add_member("TotalRxCount", int64_t{2});
    shuffled->add_member("TotalTxCount", int64_t{1});
    shuffled->add_member("Timestamp", "t");
    ReadPortStatsNotify(notifyWith(shuffled), notifier, portIds, records, errNo, info, false);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].totalTxCount, 1);
    EXPECT_EQ(records[0].totalRxCount, 2);
    EXPECT_EQ(records[0].totalTxRate, 3);
    EXPECT_EQ(records[0].totalRxRate, 4);

    auto* bare = new Tm_struct;
    bare->add_member("TotalTxCount", int64_t{1});
    EXPECT_THROW(ReadPortStatsNotify(notifyWith(bare), notifier, portIds, records, errNo, info, false),
                 lynrpc::Tm_exception);

    // In its place and with its name, but not the wire's type.
    auto* wrongType = new Tm_struct;
    wrongType->add_member("Timestamp", "t");
    wrongType->add_member("TotalTxCount", int32_t{1});
    EXPECT_THROW(ReadPortStatsNotify(notifyWith(wrongType), notifier, portIds, records, errNo, info, false),
                 lynrpc::Tm_type_mismatch_exception);
  }

  Message p;
  p.add_member(1, "asyncNotifierId", uint32_t{9});
  p.add_member(1, "ErrorInfo", "collector down");
  p.add_member(1, "ColumnCount", uint16_t{1});
  p.add_member_and_own(1, "Result", Texts({"37"}));
  p.add_member(1, "ErrNo", "UNKNOWN_ERROR");
  uint16_t columns = 0;
  std::vector<std::string> result;
  ReadPollingNotify(p, notifier, info, columns, result, errNo);
  EXPECT_EQ(notifier, 9u);
  EXPECT_EQ(info, "collector down");
  EXPECT_EQ(columns, 1);
  EXPECT_EQ(result, (std::vector<std::string>{"37"}));
  EXPECT_EQ(errNo, DUT_STATUS_UNKNOWN_ERROR);
}

}  // namespace
}  // namespace configurator
}  // namespace kel
