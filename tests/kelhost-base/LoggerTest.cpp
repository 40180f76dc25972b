#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kelhost/Exceptions.h"
#include "kelhost/LogRecorder.h"
#include "kelhost/Logger.h"
#include "support/TempDir.h"

using namespace kel::framework;
using edc_test_support::ReadFile;
using edc_test_support::TempDir;

namespace {

// Restores the factory's global level and the console after each test.
class LoggerTest : public ::testing::Test {
 protected:
  // The level may have come from the environment, so it is remembered here and not assumed to be
  // Info.
  void SetUp() override { m_saved = BLLLoggerFactory::GetInstance()->GetGlobalLevel(); }
  void TearDown() override {
    BLLLoggerFactory* factory = BLLLoggerFactory::GetInstance();
    factory->SetGlobalLevel(m_saved);
    factory->RedirectConsoleToStderr();
    factory->SetConsoleEnabled(true);
  }
  LogLevel m_saved = LogLevel::Info;
};

}  // namespace

TEST_F(LoggerTest, RecordCarriesLoggerLevelTextFileAndLine) {
  CLogRecorder recorder;
  BLLLogger* logger = BLLLoggerFactory::GetInstance()->GetLogger("test.record");
  ASSERT_NE(logger, nullptr);
  // Asking twice for a name gives the same object, which is what lets a level set in one place
  // hold for later lookups.
  EXPECT_EQ(logger, BLLLoggerFactory::GetInstance()->GetLogger("test.record"));
  EXPECT_EQ(logger->GetName(), "test.record");
  logger->SetLevel(LogLevel::Debug);

  logger->Debug("::DoPassFailRun: Begin.", "ExternalDeviceSession.cpp", 42);
  // Braces and a percent sign mean something to formatting functions; the text must pass through
  // as it is and never be used as a format.
  logger->Warn("text with {braces} and 100%", "b.cpp", 7);

  const std::vector<LogRecord> records = recorder.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].logger, "test.record");
  EXPECT_EQ(records[0].level, LogLevel::Debug);
  EXPECT_EQ(records[0].text, "::DoPassFailRun: Begin.");
  EXPECT_EQ(records[0].file, "ExternalDeviceSession.cpp");
  EXPECT_EQ(records[0].line, 42);
  EXPECT_EQ(records[1].level, LogLevel::Warn);
  EXPECT_EQ(records[1].text, "text with {braces} and 100%");
  logger->ResetLevel();
}

TEST_F(LoggerTest, DisabledLevelWritesNothing) {
  CLogRecorder recorder;
  BLLLogger* logger = BLLLoggerFactory::GetInstance()->GetLogger("test.disabled");
  // With Warn as the threshold, Debug and Info are dropped and Error passes. Of the five calls
  // below, one leaves a record.
  logger->SetLevel(LogLevel::Warn);
  EXPECT_FALSE(logger->IsEnabledFor(LogLevel::Info));
  EXPECT_TRUE(logger->IsEnabledFor(LogLevel::Error));

  logger->Debug("d", "f.cpp", 1);
  logger->Info("i", "f.cpp", 2);
  logger->Error("e", "f.cpp", 3);
  BLL_LOG(logger, LogLevel::Info, "never " << 1);
  // The macro has to accept a null logger and write nothing, even at Error; the cast gives the
  // null its type.
  BLL_LOG(static_cast<BLLLogger*>(nullptr), LogLevel::Error, "no logger");

  const std::vector<LogRecord> records = recorder.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].text, "e");
  logger->ResetLevel();
}

TEST_F(LoggerTest, OwnLevelOverridesGlobalUntilReset) {
  BLLLoggerFactory* factory = BLLLoggerFactory::GetInstance();
  BLLLogger* logger = factory->GetLogger("test.levels");
  // Without a level of its own, the logger follows the global one, so Warn is off.
  factory->SetGlobalLevel(LogLevel::Error);
  EXPECT_FALSE(logger->IsEnabledFor(LogLevel::Warn));
  logger->SetLevel(LogLevel::Debug);
  // Setting the global level again must not overwrite the logger's own Debug level.
  factory->SetGlobalLevel(LogLevel::Error);
  EXPECT_TRUE(logger->IsEnabledFor(LogLevel::Debug));
  logger->ResetLevel();
  EXPECT_FALSE(logger->IsEnabledFor(LogLevel::Warn));
  // After the reset the logger follows the global level live: a change made now takes effect
  // without another lookup.
  factory->SetGlobalLevel(LogLevel::Debug);
  EXPECT_TRUE(logger->IsEnabledFor(LogLevel::Debug));
}

TEST_F(LoggerTest, MacroComposesTextWithCallSite) {
  CLogRecorder recorder;
  BLLLogger* logger = BLLLoggerFactory::GetInstance()->GetLogger("test.macro");
  logger->SetLevel(LogLevel::Debug);
  // On one line: compilers differ in which line of a macro call __LINE__ names.
  const int line = __LINE__ + 1;
  BLL_LOG(logger, LogLevel::Info, "session" << 3 << "::Connect: " << "End.");
  auto found = recorder.Find("session3::Connect: End.");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->line, line);
  EXPECT_NE(found->file.find("LoggerTest.cpp"), std::string::npos);
  logger->ResetLevel();
}

TEST_F(LoggerTest, ConsoleCanBeRedirectedToAFileAndTurnedOff) {
  TempDir dir;
  const std::string file = dir.Root() + "/console.log";
  BLLLoggerFactory* factory = BLLLoggerFactory::GetInstance();
  BLLLogger* logger = factory->GetLogger("test.console");
  logger->SetLevel(LogLevel::Debug);

  // From here on console lines go to the file: the first is written, the second falls while the
  // console is off, and the third comes after the switch back to stderr.
  factory->RedirectConsoleToFile(file);
  logger->Info("first line", "/src/dir/Widget.cpp", 12);
  factory->SetConsoleEnabled(false);
  logger->Info("second line", "Widget.cpp", 13);
  factory->SetConsoleEnabled(true);
  factory->RedirectConsoleToStderr();
  logger->Info("third line", "Widget.cpp", 14);

  const std::string text = ReadFile(file);
  EXPECT_NE(text.find("[info] test.console Widget.cpp:12 first line"), std::string::npos) << text;
  EXPECT_EQ(text.find("second line"), std::string::npos);
  EXPECT_EQ(text.find("third line"), std::string::npos);
  logger->ResetLevel();

  // Under a plain file no folder can be made.
  EXPECT_THROW(factory->RedirectConsoleToFile(file + "/x.log"), CKelRunTimeError);
}

TEST_F(LoggerTest, ConcurrentWritersLoseNoLine) {
  CLogRecorder recorder;
  BLLLogger* logger = BLLLoggerFactory::GetInstance()->GetLogger("test.concurrent");
  logger->SetLevel(LogLevel::Debug);
  // Keeps 800 lines off the terminal. The recorder is independent of the console and still
  // receives them; TearDown turns the console on again.
  BLLLoggerFactory::GetInstance()->SetConsoleEnabled(false);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value because the loop changes it while threads are running. The
    // rest is captured by reference, which holds because the threads are joined before those
    // variables go away.
    threads.emplace_back([&, t] {
      // Another logger created on the fly races with the lookups of the first.
      BLLLogger* own = BLLLoggerFactory::GetInstance()->GetLogger("test.concurrent." + std::to_string(t));
      for (int i = 0; i < 100; ++i) {
        logger->Debug("line", "c.cpp", i);
        // These loggers have no level of their own, so they write at Error, which passes at each
        // of the global levels.
        own->Error("own", "c.cpp", i);
      }
    });
  }
  // The counts below are final only once every writer has finished.
  for (auto& th : threads) th.join();
  // Four threads with 100 lines each make 400. The logger name narrows the first count, while the
  // second adds up the lines of the four per-thread loggers.
  EXPECT_EQ(recorder.Count("line", "test.concurrent"), 400u);
  EXPECT_EQ(recorder.Count("own"), 400u);
  logger->ResetLevel();
}

TEST(LogLevelText, ParsesTheShellsLevelNames) {
  struct Case {
    const char* text;
    bool ok;
    LogLevel level;
  };
  // Case does not matter, and \"warning\" is accepted beside \"warn\". Unknown and empty texts
  // return false.
  const Case cases[] = {{"debug", true, LogLevel::Debug}, {"INFO", true, LogLevel::Info},
                        {"Warn", true, LogLevel::Warn},   {"warning", true, LogLevel::Warn},
                        {"error", true, LogLevel::Error}, {"verbose", false, LogLevel::Error},
                        {"", false, LogLevel::Error}};
  for (const Case& c : cases) {
    // Starts at Error, and the refused texts expect Error as well, so a failed parse must leave
    // the output as it was.
    LogLevel level = LogLevel::Error;
    EXPECT_EQ(ParseLogLevel(c.text, level), c.ok) << c.text;
    EXPECT_EQ(level, c.level) << c.text;
  }
  EXPECT_STREQ(ToString(LogLevel::Warn), "warn");
}

// The level from EDC_LOG_LEVEL is read once, when the factory is made, so each case runs in a child of its
// own that sets the variable before it first asks for the factory.
TEST(LogLevelFromEnvironment, DefaultsToInfo) {
  // The child starts this binary afresh: a forked one would inherit this process's factory.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* env;  // null: unset
    const char* level;
    bool warns;
  };
  // An empty variable counts as unset and gives info without a word; an unknown name also gives
  // info but has to warn.
  const Case cases[] = {{"debug", "debug", false}, {"WARN", "warn", false},  {"error", "error", false},
                        {"", "info", false},       {nullptr, "info", false}, {"loud", "info", true}};
  const std::string warning = "EDC_LOG_LEVEL \"loud\" is not one of debug, info, warn, error; using info";
  for (const Case& c : cases) {
    using StderrText = ::testing::Matcher<const std::string&>;
    // Matched as a part of the output, because the child also prints its level to stderr. Cases
    // without a warning demand that the same text is absent.
    const StderrText warned = ::testing::HasSubstr(warning);
    const StderrText stderrText = c.warns ? warned : ::testing::Not(warned);
    // The child compares the level itself and reports the result as its exit code, 0 for a match.
    // The printed level is there to explain a failure, and the parent checks both the code and the
    // stderr text.
    EXPECT_EXIT(
        {
          if (c.env != nullptr) {
            ::setenv("EDC_LOG_LEVEL", c.env, 1);
          } else {
            ::unsetenv("EDC_LOG_LEVEL");
          }
          const char* level = ToString(BLLLoggerFactory::GetInstance()->GetGlobalLevel());
          std::fprintf(stderr, "level %s\n", level);
          std::exit(std::strcmp(level, c.level) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), stderrText)
        << (c.env ? c.env : "(unset)");
  }
}
