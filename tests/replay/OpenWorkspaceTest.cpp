// The open-workspace command through the project's real Tcl interpreter and the test "vexor" package.
#include <gtest/gtest.h>

#include "ReplayFixture.h"
#include "commands/ExternalDeviceOpenWorkspaceCommand.h"

namespace edc_replay_test {
namespace {

using kel::configurator::CExternalDeviceOpenWorkspaceCommand;

class OpenWorkspace : public ReplayFixture {
 protected:
  // Asks the project's own interpreter what the test package has opened. The list is joined with
  // newlines, so one workspace comes back as its plain path, while a path split at its blanks
  // would come back on several lines. Without an interpreter the result is empty.
  std::string Opened() {
    std::string message, result;
    Tcl_Interp* interp = options->GetTclInterp(message);
    EXPECT_NE(interp, nullptr) << message;
    if (interp == nullptr) return {};
    EXPECT_TRUE(kel::configurator::TCL_EVAL(interp, "join [vexor::opened] \\n", result)) << result;
    return result;
  }
};

TEST_F(OpenWorkspace, AWorkspaceWithBlanksBracketsAndDollarIsOneWord) {
  // Unquoted, Tcl would split this name at the blanks, run [ws] as a command and read $x as a
  // variable. The unmatched brace means that wrapping the path in braces would not do either.
  StartReplayProject("data [ws] $x {y");
  auto* command = MakeCommand<CExternalDeviceOpenWorkspaceCommand>();
  ASSERT_NE(command, nullptr);
  command->Execute();
  EXPECT_TRUE(command->IsPassed()) << command->GetErrorText();
  EXPECT_EQ(Opened(), CExternalDeviceOption::GetWorkspace_TclStyle());
}

TEST_F(OpenWorkspace, WithoutAnInterpreterNothingIsEvaluatedAndTheCommandEnds) {
  StartReplayProject();
  // A Tcl library folder without init.tcl: the interpreter cannot be made.
  options->SetTclLibPath(Folder("no-tcl"));
  auto* command = MakeCommand<CExternalDeviceOpenWorkspaceCommand>();
  ASSERT_NE(command, nullptr);
  auto* loggers = kel::framework::BLLLoggerFactory::GetInstance();
  // The logger factory is shared, so its level is put back after the run. Debug lets the low-level
  // lines through, which gives the search for a vexor::open line more to go on.
  const kel::framework::LogLevel old = loggers->GetGlobalLevel();
  loggers->SetGlobalLevel(kel::framework::LogLevel::Debug);
  command->Execute();
  loggers->SetGlobalLevel(old);
  EXPECT_TRUE(command->IsPassed()) << command->GetErrorText();
  EXPECT_TRUE(log.FindContaining("TCL_EVAL Run \"source").has_value());
  EXPECT_FALSE(log.FindContaining("vexor::open").has_value());
}

}  // namespace
}  // namespace edc_replay_test
