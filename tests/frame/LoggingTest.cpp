// The per-file logger helper: which logger, level gating, and the source position of each line.
#include <gtest/gtest.h>

#include <string>

#include "frame/Logging.h"
#include "kelhost/LogRecorder.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::framework::BLLLoggerFactory;
using ::kel::framework::CLogRecorder;
using ::kel::framework::LogLevel;

class LoggingTest : public ::testing::Test {
 protected:
  // The getters return loggers shared through the factory, so a level set in one test would
  // otherwise carry over into the next.
  void TearDown() override {
    GetContentLogger()->ResetLevel();
    GetUserLogger()->ResetLevel();
  }
};

TEST_F(LoggingTest, GettersCacheTheNamedHostLoggers) {
  ASSERT_NE(GetContentLogger(), nullptr);
  EXPECT_EQ(GetContentLogger()->GetName(), "content.Device.configurator");
  EXPECT_EQ(GetUserLogger()->GetName(), "user.Device.configurator");
  // The helper must hand out the factory's own logger and not a second one of the same name, or
  // levels set through one would not affect the other.
  EXPECT_EQ(GetContentLogger(), BLLLoggerFactory::GetInstance()->GetLogger("content.Device.configurator"));
  EXPECT_EQ(GetContentLogger(), GetContentLogger());
}

TEST_F(LoggingTest, LinesCarryLoggerLevelTextAndPosition) {
  GetContentLogger()->SetLevel(LogLevel::Debug);
  GetUserLogger()->SetLevel(LogLevel::Debug);
  CLogRecorder log;
  const std::string name = "cmd1";
  // This has to stay directly above the logging call, because the expected position is computed as
  // the next line.
  const int line = __LINE__ + 1;
  EDC_LOG_DEBUG(name << "::DoRun: Begin.");
  EDC_USER_LOG_WARN("count " << 3);

  const auto records = log.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].logger, "content.Device.configurator");
  EXPECT_EQ(records[0].level, LogLevel::Debug);
  EXPECT_EQ(records[0].text, "cmd1::DoRun: Begin.");
  EXPECT_EQ(records[0].file, __FILE__);
  EXPECT_EQ(records[0].line, line);
  EXPECT_EQ(records[1].logger, "user.Device.configurator");
  EXPECT_EQ(records[1].level, LogLevel::Warn);
  EXPECT_EQ(records[1].text, "count 3");
}

TEST_F(LoggingTest, DisabledLevelWritesNothingAndComposesNothing) {
  GetContentLogger()->SetLevel(LogLevel::Warn);
  CLogRecorder log;
  int composed = 0;
  // Counts how often the macro evaluates its argument. With the level at Warn, the Info and Debug
  // calls must leave the count at 0.
  auto expensive = [&composed] {
    ++composed;
    return std::string("x");
  };
  EDC_LOG_INFO(expensive());
  EDC_LOG_DEBUG(expensive());
  EXPECT_TRUE(log.Records().empty());
  EXPECT_EQ(composed, 0);
  // Error lies above Warn, so the argument is evaluated exactly once. This also proves that the
  // counter works and that the zero before it meant something.
  EDC_LOG_ERROR(expensive());
  EXPECT_EQ(composed, 1);
  ASSERT_EQ(log.Records().size(), 1u);
  EXPECT_EQ(log.Records()[0].level, LogLevel::Error);
}

}  // namespace
}  // namespace configurator
}  // namespace kel
