/*
 * Checks how a command validates, runs and reports its outcome, then how the apply command carries
 * changed objects from validation to their handlers. Test commands record the steps they reach, so
 * the tests can tell where a run stopped. For applying, a validator and a handler registered for
 * the test node log the handles they receive, and an apply context marks processed objects clean
 * when it is destroyed. Registries and the active project are shared by the process, so the tests
 * measure against earlier contents, reset their records or restore what they changed.
 */
#include <gtest/gtest.h>

#include "TestClasses.h"
#include "kelhost/ApplyContext.h"
#include "kelhost/ApplyToILCommand.h"
#include "kelhost/ApplyToILHandlerRegistry.h"
#include "kelhost/CommandStatusManager.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/ValidatorRegistry.h"

namespace test_model {
namespace {

TEST(CommandTest, OutcomesOfARun) {
  using Mode = CTestCommand::Mode;
  struct Case {
    Mode mode;
    bool passed;
    CCommand::EnumCommandState state;
    uint8_t passFail;
    const char* status;
    const char* error;
    std::vector<std::string> calls;
  };
  // The state and the pass/fail value are separate results. A command error or a false return
  // gives state failed with value 2, while another exception or a validation error gives state
  // failed with value 0. A validation error also stops the run before DoPassFailRun and puts the
  // command's name before the message.
  const Case cases[] = {
      {Mode::Pass,
       true,
       CCommand::COMMAND_STATE_PASSED,
       1,
       "Command Successful",
       "",
       {"Validate", "DoPassFailRun"}},
      {Mode::CommandError,
       false,
       CCommand::COMMAND_STATE_FAILED,
       2,
       " Session s1 got error:boom",
       " Session s1 got error:boom",
       {"Validate", "DoPassFailRun"}},
      {Mode::OtherError,
       false,
       CCommand::COMMAND_STATE_FAILED,
       0,
       "disk full",
       "disk full",
       {"Validate", "DoPassFailRun"}},
      {Mode::ReturnFalse,
       false,
       CCommand::COMMAND_STATE_FAILED,
       2,
       "no sessions",
       "no sessions",
       {"Validate", "DoPassFailRun"}},
      {Mode::ValidationError,
       false,
       CCommand::COMMAND_STATE_FAILED,
       0,
       "TestCommand :nothing to act on",
       "TestCommand :nothing to act on",
       {"Validate"}},
  };
  for (const auto& c : cases) {
    auto* cmd = dynamic_cast<CTestCommand*>(CScriptableCreator::Create(CTestCommand::CLASS_ID));
    ASSERT_NE(cmd, nullptr);
    // The first 13 characters are the fixed part, "Test Command " with its trailing space. The
    // rest of the name isn't checked.
    EXPECT_EQ(cmd->GetName().substr(0, 13), "Test Command ");
    cmd->m_mode = c.mode;
    EXPECT_EQ(cmd->Execute(false), c.passed);
    EXPECT_EQ(cmd->GetState(), c.state);
    EXPECT_EQ(cmd->GetPassFailState(), c.passFail);
    EXPECT_EQ(cmd->GetStatus(), c.status);
    EXPECT_EQ(cmd->GetErrorText(), c.error);
    EXPECT_EQ(cmd->m_calls, c.calls);
    cmd->MarkDelete(true, true);
  }
}

TEST(CommandTest, ResetClearsAndRunsAgain) {
  auto* cmd = CScriptableCreator::CreateT<CTestCommand>();
  cmd->m_mode = CTestCommand::Mode::CommandError;
  EXPECT_FALSE(cmd->Execute());
  // Reset wipes the failed outcome, so the same object can be executed again and pass.
  EXPECT_TRUE(cmd->Reset());
  EXPECT_EQ(cmd->GetState(), CCommand::COMMAND_STATE_INIT);
  EXPECT_EQ(cmd->GetPassFailState(), 0u);
  EXPECT_EQ(cmd->GetStatus(), "");
  cmd->m_mode = CTestCommand::Mode::Pass;
  EXPECT_TRUE(cmd->Execute());
  // Validating only runs no work.
  cmd->m_calls.clear();
  EXPECT_TRUE(cmd->Execute(true));
  EXPECT_EQ(cmd->m_calls, std::vector<std::string>{"Validate"});
  // A validating run also replaces the earlier passed state with the initial one, so it can't be
  // read as a completed run.
  EXPECT_EQ(cmd->GetState(), CCommand::COMMAND_STATE_INIT);
  cmd->MarkDelete();
}

TEST(CommandTest, FrameworkCommandsWithoutARunFail) {
  auto* apply = CScriptableCreator::CreateT<CApplyToILCommand>();
  // No active project: the apply has nothing to apply.
  CProject* active = CProject::GetCurrentActiveInstance();
  // The active project is process-wide, so it is saved and put back below. The checks in between
  // use EXPECT, which carries on after a failure, so the restoring line is still reached.
  CProject::SetCurrentActiveInstance(nullptr);
  EXPECT_FALSE(apply->Execute());
  EXPECT_EQ(apply->GetErrorText(), "There is no active project to apply");
  CProject::SetCurrentActiveInstance(active);
  apply->MarkDelete();
}

TEST(CommandTest, StatusManagerKeepsRegistrationsAndStatusesInOrder) {
  auto& m = CCommandStatusManager::Instance();
  // Other code in the binary may have registered commands already, so positions are counted from
  // this size.
  const std::size_t before = m.GetRegistrations().size();
  m.RegisterCommand(0x7F001000, 0x7F009000, true);
  m.RegisterCommand(0x7F001000, 0x7F00A000, false);
  m.RegisterCommand(0x7F001000, 0x7F009000, true);  // again: ignored
  ASSERT_EQ(m.GetRegistrations().size(), before + 2);
  EXPECT_EQ(m.GetRegistrations()[before].commandClassId, 0x7F009000u);
  EXPECT_FALSE(m.GetRegistrations()[before + 1].isStart);

  // Starting from true shows that the call below really sets the flag to false.
  bool known = true;
  // A status never set reads as available, so only the flag tells an assumed true from a recorded
  // one.
  EXPECT_TRUE(m.GetCommandStatus(777, 0x7F009000, &known));
  EXPECT_FALSE(known);
  m.SetCommandStatus(777, 0x7F009000, false);
  m.SetCommandStatus(777, 0x7F00A000, true);
  EXPECT_FALSE(m.GetCommandStatus(777, 0x7F009000, &known));
  EXPECT_TRUE(known);
  const auto& changes = m.GetStatusChanges();
  // The change log is shared too, so the two new entries are looked up from its end. The size
  // check guards the subtraction in the index.
  ASSERT_GE(changes.size(), 2u);
  EXPECT_EQ(changes[changes.size() - 2].commandClassId, 0x7F009000u);
  EXPECT_TRUE(changes.back().available);
}

// One validator and one apply handler for TestNode, registered once for the whole binary.
struct ApplyProbe {
  // Handles are kept in call order, so comparing the vectors checks the sequence as well as the
  // set.
  std::vector<StcHandle> validated, applied;
};
// Registration happens on the first call through a static initialiser. Assigning a new ApplyProbe
// to the result clears the records but leaves the registrations in place. The handlers call Probe
// again, which works because they run only after the initialiser has finished; calling one during
// registration would re-enter it.
ApplyProbe& Probe() {
  static ApplyProbe probe;
  static bool registered = [] {
    ValidatorRegistry::Instance().RegisterValidator(
        "TestNode", "TestNode", CTestNode::CLASS_ID,
        [](ValidationContext& ctx) {
          Probe().validated.push_back(ctx.GetCurrentObject()->GetObjectHandle());
          if (ctx.GetCurrentObject()->Get<std::string>(CTestNode::LABEL) == "invalid")
            ctx.AddValidationError("CommandTest", ctx.GetCurrentObject()->GetName() + " is invalid");
        },
        false);
    ApplyToILHandlerRegistry::Instance().RegisterOnApplyObjectHandler(
        "TestNode", "TestNode", CTestNode::CLASS_ID,
        [](ApplyContext& ctx) {
          Probe().applied.push_back(ctx.GetCurrentObject()->GetObjectHandle());
          // Reporting the object as processed is what gets it marked clean. The false argument
          // limits this to the node itself.
          ctx.AddProcessedObject(ctx.GetCurrentObject(), false);
        },
        false);
    return true;
  }();
  (void)registered;
  return probe;
}

TEST(CommandTest, ApplyValidatesAndAppliesModifiedObjectsAndLeavesThemClean) {
  Probe() = ApplyProbe();
  auto* project = CScriptableCreator::CreateT<CProject>();
  auto* a = dynamic_cast<CTestNode*>(CScriptableCreator::Create(CTestNode::CLASS_ID, project));
  auto* b = dynamic_cast<CTestNode*>(CScriptableCreator::Create(CTestNode::CLASS_ID, project));
  auto* clean = dynamic_cast<CTestNode*>(CScriptableCreator::Create(CTestNode::CLASS_ID, project));
  // The three nodes cover three cases: "a" is left as created, "b" is cleaned and then changed,
  // and this one is cleaned and left alone, so it must be skipped.
  clean->SetObjectState(STATE_CLEAN);
  b->SetObjectState(STATE_CLEAN);
  // The change has to follow the cleaning, otherwise the state set above would hide it.
  b->Set(CTestNode::COUNT, 99u);  // modified again

  auto* apply = CScriptableCreator::CreateT<CApplyToILCommand>();
  ASSERT_TRUE(apply->Execute()) << apply->GetErrorText();
  // The order is that of creation under the project, and both validator and handler must follow
  // it.
  const std::vector<StcHandle> expected{a->GetObjectHandle(), b->GetObjectHandle()};
  EXPECT_EQ(Probe().validated, expected);
  EXPECT_EQ(Probe().applied, expected);
  EXPECT_EQ(a->GetObjectState(), STATE_CLEAN);
  EXPECT_EQ(b->GetObjectState(), STATE_CLEAN);
  EXPECT_EQ(project->GetObjectState(), STATE_CREATED);  // not processed

  // A second apply finds nothing changed; a validation error stops the apply before any handler runs.
  Probe() = ApplyProbe();
  EXPECT_TRUE(apply->Execute());
  EXPECT_TRUE(Probe().applied.empty());
  a->Set(CTestNode::LABEL, std::string("invalid"));
  EXPECT_FALSE(apply->Execute());
  EXPECT_EQ(apply->GetErrorText(), a->GetName() + " is invalid");
  EXPECT_TRUE(Probe().applied.empty());
  // The failed apply leaves the node marked as modified, so the change isn't lost to a later
  // apply.
  EXPECT_EQ(a->GetObjectState(), STATE_MODIFIED);

  apply->MarkDelete();
  project->MarkDelete();
}

TEST(CommandTest, ApplyContextCommitsOnDestruction) {
  auto* project = CScriptableCreator::CreateT<CProject>();
  auto* node = dynamic_cast<CTestNode*>(CScriptableCreator::Create(CTestNode::CLASS_ID, project));
  auto* gone = dynamic_cast<CTestNode*>(CScriptableCreator::Create(CTestNode::CLASS_ID, project));
  {
    ApplyContext ctx;
    ctx.SetCurrentObject(project);
    ctx.AddProcessedObject(project, true);  // and everything below it
    ctx.AddProcessedObject(gone);
    // The node is deleted while the context still lists it, so the commit has to cope with an
    // object that is gone.
    gone->MarkDelete();
  }
  EXPECT_EQ(project->GetObjectState(), STATE_CLEAN);
  EXPECT_EQ(node->GetObjectState(), STATE_CLEAN);
  // The leaf sits two levels below the project and was never reported itself, so it shows that the
  // flag reaches the whole subtree.
  EXPECT_EQ(node->GetObject(CTestLeaf::CLASS_ID)->GetObjectState(), STATE_CLEAN);
  project->MarkDelete();
}

}  // namespace
}  // namespace test_model
