// Replies the Device Vantor should not send, handed to a custom command's reply handler as the engine hands
// them: each fails the session with a clear text and leaves the results alone.
#include <gtest/gtest.h>

#include <string>

#include "CustomCommandsFixture.h"
#include "commands/ExternalDeviceCustomNCommand.h"
#include "results/ExternalDeviceCustomNCommandResults.h"
#include "sessions/ExternalDeviceCommandHelper.h"

namespace kel {
namespace configurator {
namespace {

class CustomReplyHandler : public edc_custom_test::CustomCommandsFixture {};

// Builds a reply with the two members that report the outcome, both in group 1. ColumnCount and
// Result are left out, and each case adds what it needs.
lynrpc::Message Reply(bool ret, const std::string& errorInfo) {
  lynrpc::Message m;
  m.set_request_name("Dut_1.CustomizedCommand");
  m.add_member(1, "Return", ret);
  m.add_member(1, "ErrorInfo", errorInfo);
  return m;
}

TEST_F(CustomReplyHandler, IncompleteRepliesFailTheSessionWithoutTouchingResults) {
  CExternalDeviceSession* session = AddSession("TypeA");
  auto* command = MakeCommand<CExternalDeviceCustom3Command>();
  ASSERT_TRUE(session != nullptr && command != nullptr);
  const ResponseHandler handler =
      ::kel::framework::MakeDelegate(command, &CExternalDeviceCustomBaseCommand::OnMsgResponse);
  const UnreadableReplyHandler onUnreadable =
      ::kel::framework::MakeDelegate(command, &CExternalDevicePassFailCommand::RecordLastFailedReply);

  struct Case {
    const char* name;
    lynrpc::Message reply;
  };
  lynrpc::Message wrongType = Reply(true, "");
  wrongType.add_member(1, "ColumnCount", std::string("three"));
  lynrpc::Message complete = Reply(true, "");
  complete.add_member(1, "ColumnCount", static_cast<uint16_t>(1));
  auto* entries = new lynrpc::Tm_array(lynrpc::TMV_STRING);
  entries->add_member(std::string("1"));
  complete.add_member_and_own(1, "Result", entries);
  const Case cases[] = {
      // What the host answers for a request whose connection was lost: no columns at all.
      {"failure without columns", Reply(false, "connection to the Device Vantor lost")},
      {"success without columns", Reply(true, "")},
      {"success with a mistyped count", wrongType},
      // The command has not run, so it has no result class to fill.
      {"success without result class", complete},
  };
  const std::string expected[] = {
      "connection to the Device Vantor lost",
      "Malformed reply from the Device Vantor: Message has no member 'ColumnCount' in group 1",
      "Malformed reply from the Device Vantor: Message member 'ColumnCount' in group 1 is string, not uint16",
      "Reply without result class",
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_PENDING);
    lynrpc::Message reply = cases[i].reply;
    CExternalDeviceCommandHelper::HandleReply(session->GetObjectHandle(), handler, &reply, nullptr,
                                              onUnreadable);
    EXPECT_EQ(session->GetCommandStatus(), CExternalDeviceSession::CMD_STATUS_FAILED);
    EXPECT_EQ(command->GetCommandErrorText(), expected[i]);
    EXPECT_EQ(session->GetObject(CExternalDeviceCustom3CommandResults::CLASS_ID), nullptr);
  }
}

}  // namespace
}  // namespace configurator
}  // namespace kel
