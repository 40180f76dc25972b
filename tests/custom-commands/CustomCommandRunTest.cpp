// The ten custom commands against the simulated Device Vantor: the request they send, the result columns
// they keep, the result object they find or make, and how replies and unmapped device types decide the run.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CustomCommandsFixture.h"
#include "commands/ExternalDeviceCustomNCommand.h"
#include "library/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustomNCommandResults.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::framework::CScriptable;
using ::kel::framework::CScriptableCreator;
using ::kel::framework::ParentChild;
using ::kel::framework::ResultChild;
using Base = CExternalDeviceCustomCommandBaseResults;

// GetPassFailState is compared with these two values: 1 after a run that passed, 2 after one that
// failed.
constexpr uint8_t kPassed = 1;
constexpr uint8_t kFailed = 2;

class CustomCommandRun : public edc_custom_test::CustomCommandsFixture {};

// Numeric columns are compared as numbers, text columns as text.
void ExpectColumn(const Base& r, int column, const std::string& expected) {
  // The ids of the ten column properties are consecutive, so column 1 is PROP_COLUMN1 itself and
  // column 7 is PROP_COLUMN1 + 6. The loops that fill the columns with sentinels rely on the same
  // layout.
  const ::kel::framework::PropId id = Base::PROP_COLUMN1 + column - 1;
  // The split lies between columns 5 and 6. std::stod throws on text that holds no number, so an
  // expectation for columns 1 to 5 must be numeric, as "0.45" or "99" are.
  if (column <= 5) {
    EXPECT_DOUBLE_EQ(r.Get<double>(id), std::stod(expected)) << "Column" << column;
  } else {
    EXPECT_EQ(r.Get<std::string>(id), expected) << "Column" << column;
  }
}

TEST_F(CustomCommandRun, ReplyColumnsFollowCountEntriesAndPercentRules) {
  CExternalDeviceSession* session = AddSession("TypeA");
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->Connect());
  // A child that is not yet a result child is found and then made one.
  auto* results = CScriptableCreator::CreateT<CExternalDeviceCustom1CommandResults>(session);
  ASSERT_NE(results, nullptr);
  ASSERT_FALSE(session->HasObject(results, ResultChild));

  struct Case {
    const char* name;
    const char* columnCount;
    const char* result;                  // YAML list
    std::map<int, std::string> changed;  // column -> value; every other column keeps its sentinel
  };
  const Case cases[] = {
      {"ColumnCount 12 with 12 entries keeps ten",
       "12",
       R"(["1","2","3","4","5","6","7","8","9","10","11","12"])",
       {{1, "1"},
        {2, "2"},
        {3, "3"},
        {4, "4"},
        {5, "5"},
        {6, "6"},
        {7, "7"},
        {8, "8"},
        {9, "9"},
        {10, "10"}}},
      {"ColumnCount 3 with 5 entries", "3", R"(["1","2","3","4","5"])", {{1, "1"}, {2, "2"}, {3, "3"}}},
      {"ColumnCount 5 with 2 entries", "5", R"(["1","2"])", {{1, "1"}, {2, "2"}}},
      {"percent at 0 and 6, plain number at 1, letters with percent at 2",
       "7",
       R"(["45%","12.5","abc%","4","5","six","45%"])",
       {{1, "0.45"}, {2, "12.5"}, {4, "4"}, {5, "5"}, {6, "six"}, {7, "45%"}}},
      // number / 100 is written with six significant digits before it is stored.
      {"percent is written as a stream writes a double",
       "3",
       R"(["12.5%","66.66666%","%"])",
       {{1, "0.125"}, {2, "0.666667"}}},
      {"text columns take any text",
       "10",
       R"(["x","1e2","","","","007","a b","%","",""])",
       {{2, "100"}, {6, "007"}, {7, "a b"}, {8, "%"}, {9, ""}, {10, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int col = 1; col <= 5; ++col) results->Set(Base::PROP_COLUMN1 + col - 1, 99.0);
    for (int col = 6; col <= 10; ++col) results->Set(Base::PROP_COLUMN1 + col - 1, std::string("-"));
    Scenario(std::string("rules:\n  - request: Dut_1.CustomizedCommand\n    ColumnCount: ") + c.columnCount +
             "\n    Result: " + c.result + "\n");

    auto* command = Run<CExternalDeviceCustom1Command>({session});
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->IsPassed()) << command->GetErrorText();
    EXPECT_EQ(command->GetPassFailState(), kPassed);
    for (int col = 1; col <= 10; ++col) {
      auto it = c.changed.find(col);
      ExpectColumn(*results, col, it != c.changed.end() ? it->second : (col <= 5 ? "99" : "-"));
    }
  }
  // Still the one object, now also the session's result child, added once.
  EXPECT_EQ(session->GetObjects(CExternalDeviceCustom1CommandResults::CLASS_ID, ParentChild),
            (std::vector<CScriptable*>{results}));
  EXPECT_EQ(session->GetObjects(CExternalDeviceCustom1CommandResults::CLASS_ID, ResultChild),
            (std::vector<CScriptable*>{results}));
}

TEST_F(CustomCommandRun, SendsTheMappedTestCaseAndReusesTheResultObjectOnTheNextRun) {
  CExternalDeviceSession* session = AddSession("TypeA");
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->Connect());
  Scenario("rules:\n  - request: Dut_1.CustomizedCommand\n    Result: [\"1\", \"2\", \"3\"]\n");
  ::kel::framework::BLLLogger* content =
      ::kel::framework::BLLLoggerFactory::GetInstance()->GetLogger("content.Device.configurator");
  content->SetLevel(::kel::framework::LogLevel::Debug);
  ::kel::framework::CLogRecorder log;
  auto* first = Run<CExternalDeviceCustom1Command>({session}, 7);
  content->ResetLevel();
  ASSERT_TRUE(first->IsPassed()) << first->GetErrorText();
  EXPECT_TRUE(log.Contains(first->GetName() + "::DoPassFailRun: Begin.", "content.Device.configurator"));
  EXPECT_TRUE(log.Contains(first->GetName() + "::DoPassFailRun: End.", "content.Device.configurator"));

  const auto sent = sim.received("Dut_1.CustomizedCommand");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message.get_member_uint32(1, "SessionId"), session->GetObjectHandle());
  EXPECT_EQ(sent[0].message.get_member_string(1, "TestCaseFile"), TypeFolder("TypeA") + "/a1.vxtc");
  EXPECT_EQ(sent[0].message.get_member_uint16(1, "WaitTime"), 7);

  const auto made = session->GetObjects(CExternalDeviceCustom1CommandResults::CLASS_ID, ResultChild);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(session->GetObjects(CExternalDeviceCustom1CommandResults::CLASS_ID, ParentChild), made);

  // The second run overwrites only the columns its reply carries.
  Scenario("rules:\n  - request: Dut_1.CustomizedCommand\n    Result: [\"7\"]\n");
  auto* second = Run<CExternalDeviceCustom1Command>({session});
  ASSERT_TRUE(second->IsPassed()) << second->GetErrorText();
  EXPECT_EQ(session->GetObjects(CExternalDeviceCustom1CommandResults::CLASS_ID, ResultChild), made);
  EXPECT_EQ(session->GetObjects(CExternalDeviceCustom1CommandResults::CLASS_ID, ParentChild), made);
  auto* r = dynamic_cast<CExternalDeviceCustom1CommandResults*>(made[0]);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetColumn1(), 7);
  EXPECT_EQ(r->GetColumn2(), 2);
  EXPECT_EQ(r->GetColumn3(), 3);
}

// Every custom command: its alias at creation, the test case of its own command type, and a result
// object of its own class next to the others'.
TEST_F(CustomCommandRun, EachOfTheTenRunsItsCommandTypeIntoItsResultClass) {
  struct Row {
    ::kel::framework::ClassId command;
    ::kel::framework::ClassId result;
    uint8_t commandType;
    const char* alias;
  };
  using Option = CExternalDeviceOption;
  const Row rows[] = {
      {CExternalDeviceCustom1Command::CLASS_ID, CExternalDeviceCustom1CommandResults::CLASS_ID,
       Option::CUSTOM1, "Show version"},
      {CExternalDeviceCustom2Command::CLASS_ID, CExternalDeviceCustom2CommandResults::CLASS_ID,
       Option::CUSTOM2, "Alias 2"},
      {CExternalDeviceCustom3Command::CLASS_ID, CExternalDeviceCustom3CommandResults::CLASS_ID,
       Option::CUSTOM3, "Alias 3"},
      {CExternalDeviceCustom4Command::CLASS_ID, CExternalDeviceCustom4CommandResults::CLASS_ID,
       Option::CUSTOM4, "Alias 4"},
      {CExternalDeviceCustom5Command::CLASS_ID, CExternalDeviceCustom5CommandResults::CLASS_ID,
       Option::CUSTOM5, "Alias 5"},
      {CExternalDeviceCustom6Command::CLASS_ID, CExternalDeviceCustom6CommandResults::CLASS_ID,
       Option::CUSTOM6, "Alias 6"},
      {CExternalDeviceCustom7Command::CLASS_ID, CExternalDeviceCustom7CommandResults::CLASS_ID,
       Option::CUSTOM7, "Alias 7"},
      {CExternalDeviceCustom8Command::CLASS_ID, CExternalDeviceCustom8CommandResults::CLASS_ID,
       Option::CUSTOM8, "Alias 8"},
      {CExternalDeviceCustom9Command::CLASS_ID, CExternalDeviceCustom9CommandResults::CLASS_ID,
       Option::CUSTOM9, "Alias 9"},
      {CExternalDeviceCustom10Command::CLASS_ID, CExternalDeviceCustom10CommandResults::CLASS_ID,
       Option::CUSTOM10, "Alias 10"},
  };
  CExternalDeviceSession* session = AddSession("TypeAll");
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->Connect());
  std::size_t made = 0;
  for (const Row& row : rows) {
    const std::string type = CExternalDeviceOption::GetCmdTypeName(row.commandType);
    SCOPED_TRACE(type);
    // The run's column is the row's number, so each result shows whose it is.
    const std::string number = type.substr(6);
    Scenario("rules:\n  - request: Dut_1.CustomizedCommand\n    ColumnCount: 1\n    Result: [\"" + number +
             "\"]\n");
    auto* command = dynamic_cast<CExternalDeviceCustomBaseCommand*>(CScriptableCreator::Create(row.command));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetAlias(), row.alias);
    EXPECT_EQ(command->GetConstHandleList().GetItems(), std::vector<uint32_t>{project->GetObjectHandle()});
    EXPECT_EQ(command->GetWaitTime(), 120u);
    command->GetHandleList().Set(std::vector<uint32_t>{session->GetObjectHandle()});
    command->SetWaitTime(20);
    command->Execute();
    EXPECT_EQ(command->GetPassFailState(), kPassed) << command->GetErrorText();
    command->MarkDelete();

    EXPECT_EQ(sim.received("Dut_1.CustomizedCommand").back().message.get_member_string(1, "TestCaseFile"),
              TypeFolder("TypeAll") + "/all" + number + ".vxtc");
    auto* result = dynamic_cast<Base*>(session->GetObject(row.result, ResultChild));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetMetaClass().GetClassId(), row.result);
    EXPECT_DOUBLE_EQ(result->GetColumn1(), std::stod(number));
    EXPECT_EQ(session->GetObjects(Base::CLASS_ID, ResultChild).size(), ++made);
  }
}

TEST_F(CustomCommandRun, UnmappedTypeStopsTheRunAndTheEarlierRequestsLateReplyReachesNothing) {
  ::kel::framework::BLLLogger* rpcLog =
      ::kel::framework::BLLLoggerFactory::GetInstance()->GetLogger("host.rpc");
  // The line about the dropped reply is awaited in this logger's output after the run is over, so
  // the level stays at Debug until the end of the test.
  rpcLog->SetLevel(::kel::framework::LogLevel::Debug);
  CExternalDeviceSession* a = AddSession("TypeA");
  CExternalDeviceSession* b = AddSession("TypeA");
  ASSERT_TRUE(a != nullptr && b != nullptr);
  // Sessions are visited in the set's order; the later one gets the type without a CUSTOM2 mapping.
  CExternalDeviceSession* mapped = a < b ? a : b;
  // The order is that of the pointers, not of creation: if b has the lower address, b is the
  // mapped session and a the unmapped one. With the roles swapped, the run would stop before
  // sending anything and the check for one request would fail.
  CExternalDeviceSession* unmapped = a < b ? b : a;
  // The type belongs to the device, the session's parent. TypeB maps CUSTOM1 only, so CUSTOM2
  // finds no test case there.
  dynamic_cast<::kel::core::CExternalDevice*>(unmapped->GetParent())->SetDeviceType("TypeB");
  // The delay keeps the mapped session's reply back until the run has ended; an immediate reply
  // could be handled while the run is still going.
  Scenario("rules:\n  - request: Dut_1.CustomizedCommand\n    delayMs: 300\n");

  ::kel::framework::CLogRecorder log;
  auto* command = Run<CExternalDeviceCustom2Command>({a, b});
  ASSERT_NE(command, nullptr);
  const std::string text =
      "There's no corresponding test case file for CUSTOM2 command on external device type TypeB";
  EXPECT_TRUE(command->IsFailed());
  EXPECT_EQ(command->GetErrorText(), text);
  EXPECT_EQ(command->GetStatus(), text);
  EXPECT_EQ(command->GetPassFailState(), kFailed);

  // The mapped session's request went out; the unmapped one got none.
  const auto sent = sim.received("Dut_1.CustomizedCommand");
  ASSERT_EQ(sent.size(), 1u);
  // The session id shows which of the two sessions the single request was for.
  EXPECT_EQ(sent[0].message.get_member_uint32(1, "SessionId"), mapped->GetObjectHandle());

  // Its reply comes after the run ended and is dropped: no status change, no result object.
  EXPECT_TRUE(WaitForLogLine(log, "(Dut_1.CustomizedCommand)", "has no waiting request; dropped"));
  // These checks come after the wait for the log line on purpose: before the reply has been
  // dropped, a pending status and a missing result would only mean that it had not arrived yet.
  EXPECT_EQ(mapped->GetCommandStatus(), CExternalDeviceSession::CMD_STATUS_PENDING);
  EXPECT_EQ(mapped->GetObject(CExternalDeviceCustom2CommandResults::CLASS_ID, ParentChild), nullptr);
  EXPECT_EQ(unmapped->GetObject(CExternalDeviceCustom2CommandResults::CLASS_ID, ParentChild), nullptr);
  rpcLog->ResetLevel();
}

TEST_F(CustomCommandRun, AnyFailureFailsTheRunWithAReason) {
  // The last reply handled decides the collected text; when a later success emptied it, the first failed
  // session's reason stands in.
  struct Case {
    const char* name;
    bool failFirst;
  };
  const Case cases[] = {
      {"failed reply before the successful one", true},
      {"successful reply before the failed one", false},
  };
  ::kel::framework::CLogRecorder log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CExternalDeviceSession* good = AddSession("TypeA");
    CExternalDeviceSession* bad = AddSession("TypeB");
    ASSERT_TRUE(good != nullptr && bad != nullptr);
    ASSERT_TRUE(good->Connect() && bad->Connect());
    // The test-case file tells the two apart; the later reply is held back well past the first.
    const std::string goodDelay = c.failFirst ? "500" : "0";
    const std::string badDelay = c.failFirst ? "0" : "500";
    Scenario(
        "rules:\n"
        "  - request: Dut_1.CustomizedCommand\n    testCase: \"*/b1.vxtc\"\n    Return: false\n"
        "    ErrorInfo: device said no\n    delayMs: " +
        badDelay +
        "\n"
        "  - request: Dut_1.CustomizedCommand\n    Result: [\"5\"]\n    delayMs: " +
        goodDelay + "\n");

    auto* command = Run<CExternalDeviceCustom1Command>({good, bad});
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->IsFailed());
    EXPECT_EQ(command->GetPassFailState(), kFailed);
    EXPECT_EQ(command->GetErrorText(),
              c.failFirst ? " Session " + bad->GetName() + " got error:device said no" : "device said no");
    EXPECT_TRUE(log.Contains("Session " + bad->GetName() + " failed: device said no"));
    EXPECT_EQ(good->GetCommandStatus(), CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
    EXPECT_EQ(bad->GetCommandStatus(), CExternalDeviceSession::CMD_STATUS_FAILED);
    auto* r = dynamic_cast<CExternalDeviceCustom1CommandResults*>(
        good->GetObject(CExternalDeviceCustom1CommandResults::CLASS_ID, ResultChild));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetColumn1(), 5);
    // A failed reply touches no result object.
    EXPECT_EQ(bad->GetObject(CExternalDeviceCustom1CommandResults::CLASS_ID, ParentChild), nullptr);

    good->GetParent()->MarkDelete();
    bad->GetParent()->MarkDelete();
  }
}

TEST_F(CustomCommandRun, InitTargetsTheProjectWithTheUsersAlias) {
  auto* one = MakeCommand<CExternalDeviceCustom1Command>();
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->GetConstHandleList().GetItems(), std::vector<uint32_t>{project->GetObjectHandle()});
  EXPECT_EQ(one->GetWaitTime(), 120u);
  EXPECT_EQ(one->GetAlias(), "Show version");

  // With the project handle only, every session of the project is a target.
  CExternalDeviceSession* a = AddSession("TypeA");
  CExternalDeviceSession* b = AddSession("TypeB");
  ASSERT_TRUE(a->Connect() && b->Connect());
  one->Execute();
  EXPECT_TRUE(one->IsPassed()) << one->GetErrorText();
  EXPECT_EQ(sim.received("Dut_1.CustomizedCommand").size(), 2u);
  EXPECT_NE(a->GetObject(CExternalDeviceCustom1CommandResults::CLASS_ID, ResultChild), nullptr);
  EXPECT_NE(b->GetObject(CExternalDeviceCustom1CommandResults::CLASS_ID, ResultChild), nullptr);
}

}  // namespace
}  // namespace configurator
}  // namespace kel
