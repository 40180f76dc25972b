// Turning a command's handle list into sessions, and the pass/fail judgement of a run.
#include <functional>
#include <string>
#include <vector>

#include "../sessions/SessionTestSupport.h"
#include "commands/ExternalDevicePassFailCommand.h"
#include "commands/ExternalDeviceSessionConnectCommand.h"
#include "support/SourceLocation.h"

namespace edc_sessions_test {
namespace {

using ::kel::configurator::CExternalDeviceSessionConnectCommand;
using ::kel::configurator::ExternalDeviceSessionSet;
using ::kel::configurator::GetSessionsFromHandleList;
using ::kel::framework::CBaseValidationContext;

// Builds three devices: A and B with one session each, and a bare one with a port but no session.
// That is enough to produce each outcome of resolving a list.
class HandleList : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    m_deviceA = AddDevice();
    m_sessionA = AddSession(m_deviceA);
    m_deviceB = AddDevice();
    m_sessionB = AddSession(m_deviceB);
    m_bare = AddDevice();
    // The port gives the cases an object that has a valid handle but is of a type the list doesn't
    // accept.
    m_bare->SetPortsInfo({"ge-0/0/1"}, {});
    m_command = dynamic_cast<CExternalDeviceSessionConnectCommand*>(
        CScriptableCreator::Create(CExternalDeviceSessionConnectCommand::CLASS_ID));
    ASSERT_NE(m_command, nullptr);
  }
  void TearDown() override {
    // The command goes before the base fixture removes the project and devices.
    m_command->MarkDelete();
    SessionFixture::TearDown();
  }

  uint32_t H(CScriptable* obj) const { return obj->GetObjectHandle(); }
  std::string N() const { return m_command->GetName(); }

  CExternalDevice* m_deviceA = nullptr;
  CExternalDevice* m_deviceB = nullptr;
  CExternalDevice* m_bare = nullptr;
  CExternalDeviceSession* m_sessionA = nullptr;
  CExternalDeviceSession* m_sessionB = nullptr;
  CExternalDeviceSessionConnectCommand* m_command = nullptr;
};

TEST_F(HandleList, Cases) {
  struct Case {
    const char* what;
    std::function<std::vector<uint32_t>()> handles;
    std::function<ExternalDeviceSessionSet()> sessions;  // expected when the list resolves
    std::function<std::string()> error;                  // expected text otherwise
  };
  const auto none = [] { return ExternalDeviceSessionSet(); };
  const std::vector<Case> cases = {
      {"device and its own session count once",
       [&] {
         return std::vector<uint32_t>{H(m_deviceA), H(m_sessionA)};
       },
       [&] { return ExternalDeviceSessionSet{m_sessionA}; }, nullptr},
      {"the project alone names every session", [&] { return std::vector<uint32_t>{H(m_project)}; },
       [&] {
         return ExternalDeviceSessionSet{m_sessionA, m_sessionB};
       },
       nullptr},
      {"empty list", [] { return std::vector<uint32_t>{}; }, none,
       [&] { return N() + ": The handle list cannot be empty."; }},
      {"project with another handle",
       [&] {
         return std::vector<uint32_t>{H(m_project), H(m_sessionA)};
       },
       none,
       [&] { return N() + ": Project handle should be the only handle in the command list, skipping."; }},
      {"unknown handle",
       [&] {
         return std::vector<uint32_t>{12345, H(m_sessionA)};
       },
       none, [&] { return N() + ": Invalid command input property - handle (12345)"; }},
      {"port handle", [&] { return std::vector<uint32_t>{H(m_bare->GetPorts()[0])}; }, none,
       [&] {
         return N() + ": Invalid command input property - handle (" +
                std::to_string(H(m_bare->GetPorts()[0])) +
                "). Acceptable object types are Project, ExternalDevice and ExternalDeviceSession.";
       }},
      {"two unknown handles",
       [] {
         return std::vector<uint32_t>{12345, 12346};
       },
       none,
       [&] {
         return N() + ": Invalid command input property - handle (12345)" + N() +
                ": Invalid command input property - handle (12346)";
       }},
      {"device without session", [&] { return std::vector<uint32_t>{H(m_bare)}; }, none,
       [&] {
         return N() + ": No session was found under ExternalDevice (" + std::to_string(H(m_bare)) + ")";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_command->GetHandleList().Set(c.handles());
    CBaseValidationContext ctx;
    if (!c.error) {
      EXPECT_EQ(GetSessionsFromHandleList(m_command->GetConstHandleList(), ctx, N()), c.sessions());
      EXPECT_FALSE(ctx.HasErrors());
      continue;
    }
    try {
      GetSessionsFromHandleList(m_command->GetConstHandleList(), ctx, N());
      ADD_FAILURE() << "resolved";
    } catch (const ::kel::framework::CCommandErrorException& e) {
      EXPECT_EQ(std::string(e.what()), c.error());
    }
    ASSERT_EQ(ctx.GetErrors().size(), 1u);
    EXPECT_EQ(ctx.GetErrors()[0].message, N() + " :" + c.error());
    const std::string& location = ctx.GetErrors()[0].location;
    EXPECT_NE(edc_test_support::SourceLineAt(location).find("AddValidationError"), std::string::npos)
        << location << ": " << edc_test_support::SourceLineAt(location);
  }
}

TEST_F(HandleList, ProjectWithoutSessions) {
  ASSERT_TRUE(m_deviceA->MarkDelete());
  ASSERT_TRUE(m_deviceB->MarkDelete());
  m_command->GetHandleList().Set({H(m_project)});
  CBaseValidationContext ctx;
  EXPECT_THROW(GetSessionsFromHandleList(m_command->GetConstHandleList(), ctx, N()),
               ::kel::framework::CCommandErrorException);
  EXPECT_EQ(ctx.GetErrors().at(0).message,
            N() + " :" + N() + ": No session was found under project (" + std::to_string(H(m_project)) + ")");
}

// A device or session being deleted still has its handle, but it is no target any more.
TEST_F(HandleList, ObjectsBeingDeletedAreRefused) {
  for (CScriptable* doomed : std::vector<CScriptable*>{m_deviceB, m_sessionB}) {
    SCOPED_TRACE(doomed->GetName());
    const auto state = doomed->GetObjectState();
    doomed->SetObjectState(::kel::framework::STATE_DELETED);
    m_command->GetHandleList().Set({H(m_sessionA), H(doomed)});
    CBaseValidationContext ctx;
    try {
      GetSessionsFromHandleList(m_command->GetConstHandleList(), ctx, N());
      ADD_FAILURE() << "resolved";
    } catch (const ::kel::framework::CCommandErrorException& e) {
      EXPECT_EQ(std::string(e.what()),
                N() + ": Invalid command input property - handle (" + std::to_string(H(doomed)) +
                    "). Acceptable object types are Project, ExternalDevice and ExternalDeviceSession.");
    }
    doomed->SetObjectState(state);
  }
}

// The run fails before any session is judged, so the pass/fail state stays 0 although the command
// itself counts as failed. A refused start gives 2 instead.
TEST_F(HandleList, UnresolvedListFailsTheCommandWithoutSendingAnything) {
  m_command->GetHandleList().Set({12345, H(m_sessionA)});
  EXPECT_FALSE(m_command->Execute(false));
  EXPECT_TRUE(m_command->IsFailed());
  EXPECT_EQ(m_command->GetErrorText(), N() + ": Invalid command input property - handle (12345)");
  EXPECT_EQ(m_command->GetPassFailState(), 0);
  EXPECT_TRUE(m_sim.received().empty());
}

}  // namespace
}  // namespace edc_sessions_test
