// What PluginRegister leaves in the host's registries.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kelhost/CommandStatusManager.h"
#include "kelhost/LogRecorder.h"
#include "kelhost/Logger.h"
#include "kelhost/RelationManager.h"
#include "kelhost/ResourceManager.h"
#include "kelhost/ResultModule.h"
#include "plugin/PluginEntry.h"
#include "results/ConfiguratorResultsHandler.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::framework::BLLLoggerFactory;
using ::kel::framework::CCommandStatusManager;
using ::kel::framework::CLogRecorder;
using ::kel::framework::CRelationManager;
using ::kel::framework::CResourceManager;
using ::kel::framework::CResultModule;
using ::kel::framework::LogLevel;

// How many times the plug-in's results handler is registered with the result module.
std::size_t ResultsHandlerRegistrations() {
  // Counts by address over the module's whole list, so a handler entered twice would give 2.
  // FindResultHandler could not show that, as it would hand back the same pointer either way.
  std::size_t n = 0;
  for (const auto* h : CResultModule::Instance().GetResultHandlers())
    n += h == &CConfiguratorResultsHandler::Instance() ? 1 : 0;
  return n;
}

// The order of the rows is part of the expectation: the test compares the ids with the order in
// which the resource manager received them. Texts are compared exactly, so the blank at the end of
// most rows counts, and {1} and {2} must still be unfilled placeholders.
const struct {
  uint64_t id;
  const char* text;
} kResources[] = {
    {0x31000000, "Registering device configurator plugin "},
    {0x31000001, "Executing test case "},
    {0x31000002, "Wait for test case finished "},
    {0x31000003, "send message {1} failed "},
    {0x31000004, "session {1} connect to ExternalDevice failed "},
    {0x31000005, "session {1} han't been connected "},
    {0x31000006,
     "ExternalDeivce {1} doesn't have port name as {2} which received from PortStatsNotify message "},
    {0x31000007, "ExternalDeivce {1} received unknow message type: {2} "},
    {0x31000008, "There's no corresponding test case file for {1} command on external device type {2}"},
    {0x31000009, "Command {1} run failed on external device session {2}, error: {3} "},
};

// Holds the plug-in's content logger, whose level each logging test sets to suit itself.
class PluginEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_logger = BLLLoggerFactory::GetInstance()->GetLogger("content.Device.configurator");
  }
  // The factory owns the logger and it outlives the test, so a level left at Warn or Info would
  // carry over into the next one.
  void TearDown() override { m_logger->ResetLevel(); }

  ::kel::framework::BLLLogger* m_logger = nullptr;
};

// Checks each registry in turn after a single call, then the log. The registries are process-wide
// singletons, so what earlier tests left behind has to be cleared or allowed for.
TEST_F(PluginEntryTest, RegisterAddsResourcesPairsAndRelationTypeInOrder) {
  // Without this, ids added by an earlier test could stand in the addition order, and the
  // comparison with the table would no longer speak for this call alone.
  CResourceManager::Instance().Clear();
  // The command pairs are not cleared, so their count before the call decides below which check
  // applies.
  const std::size_t pairsBefore = CCommandStatusManager::Instance().GetRegistrations().size();
  m_logger->SetLevel(LogLevel::Info);
  CLogRecorder log;

  EXPECT_EQ(PluginRegister(), 0);

  std::vector<uint64_t> expectedOrder;
  for (const auto& r : kResources) {
    expectedOrder.push_back(r.id);
    std::string text;
    ASSERT_TRUE(CResourceManager::Instance().GetStringResource(r.id, text)) << std::hex << r.id;
    EXPECT_EQ(text, r.text);
  }
  EXPECT_EQ(CResourceManager::Instance().GetAdditionOrder(), expectedOrder);

  const auto& pairs = CCommandStatusManager::Instance().GetRegistrations();
  // With no pairs before the call, this is the first registration in the process and the four
  // pairs are checked in order, a start and a stop for each of two commands' worth of ids. If
  // another test registered first, only an unchanged count can be asked for.
  if (pairsBefore == 0) {
    const struct {
      uint32_t object, command;
      bool start;
    } expected[] = {{0x31012000, 0x3101D000, true},
                    {0x31012000, 0x3101E000, false},
                    {0x31012000, 0x3102E000, true},
                    {0x31012000, 0x3102F000, false}};
    ASSERT_EQ(pairs.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(pairs[i].objectClassId, expected[i].object) << i;
      EXPECT_EQ(pairs[i].commandClassId, expected[i].command) << i;
      EXPECT_EQ(pairs[i].isStart, expected[i].start) << i;
    }
  } else {
    EXPECT_EQ(pairs.size(), pairsBefore);  // a second registration changes nothing
  }

  // The number 0x31000001 is also the id of a string resource. Both lookups succeed because the
  // two managers keep their ids apart.
  const auto* type = CRelationManager::Instance().FindRelationType(0x31000001);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->name, "CommandConfigMap");
  EXPECT_EQ(type->srcName, "CommandHandle");
  EXPECT_EQ(type->dstName, "ConfigHandle");
  // Comparing pointers shows that the id and the name lead to the same entry, not to two equal
  // ones.
  EXPECT_EQ(CRelationManager::Instance().FindRelationType("CommandConfigMap"), type);

  // Exactly one results handler, whose types the module routes to it.
  EXPECT_EQ(ResultsHandlerRegistrations(), 1u);
  EXPECT_EQ(CResultModule::Instance().FindResultHandler({0x1005000, 0x3101B000}),
            &CConfiguratorResultsHandler::Instance());

  const auto records = log.Records();
  // One record in all: the other registration steps must stay silent at Info level. Its text is
  // that of resource 0x31000000, trailing blank included.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].logger, "content.Device.configurator");
  EXPECT_EQ(records[0].level, LogLevel::Info);
  EXPECT_EQ(records[0].text, "Registering device configurator plugin ");
}

// Warn lies above Info, so the one log line is held back while every registry must still be
// filled.
TEST_F(PluginEntryTest, RegisterWithInfoDisabledSkipsOnlyTheLogLine) {
  CResourceManager::Instance().Clear();
  m_logger->SetLevel(LogLevel::Warn);
  CLogRecorder log;
  EXPECT_EQ(PluginRegister(), 0);
  EXPECT_TRUE(log.Records().empty());
  // The manager was cleared above, so these ten, one per row of the table, come from this call.
  // The four pairs may stem from an earlier test, since repeating a registration adds none.
  EXPECT_EQ(CResourceManager::Instance().GetStringResourceCount(), 10u);
  EXPECT_EQ(CCommandStatusManager::Instance().GetRegistrations().size(), 4u);
  EXPECT_NE(CRelationManager::Instance().FindRelationType(0x31000001), nullptr);
}

// Registers twice and withdraws once. The handler count goes from 1 to 0, so registrations are not
// counted up and a single PluginUnregister is enough.
TEST_F(PluginEntryTest, UnregisterWithdrawsOnlyTheResultsHandler) {
  EXPECT_EQ(PluginRegister(), 0);
  EXPECT_EQ(PluginRegister(), 0);
  EXPECT_EQ(ResultsHandlerRegistrations(), 1u);
  EXPECT_EQ(PluginUnregister(), 0);
  EXPECT_EQ(ResultsHandlerRegistrations(), 0u);
  EXPECT_EQ(CResultModule::Instance().FindResultHandler({0x1005000, 0x3101B000}), nullptr);
  // Resources, pairs and the relation type outlast the withdrawal. The totals are still 10 and 4
  // after two registrations, so repeats did not pile up.
  EXPECT_EQ(CResourceManager::Instance().GetStringResourceCount(), 10u);
  EXPECT_EQ(CCommandStatusManager::Instance().GetRegistrations().size(), 4u);
  EXPECT_NE(CRelationManager::Instance().FindRelationType(0x31000001), nullptr);
}

}  // namespace
}  // namespace configurator
}  // namespace kel
