// Every request of the catalogue as the simulator receives it: compared member by member, with its values.
#include "CatalogueCases.h"
#include "EngineTestSupport.h"

namespace kel {
namespace configurator {
namespace enginetest {
namespace {

using testing_catalogue::CatalogueCases;
using testing_catalogue::Layout;

TEST_F(EngineTest, TheSimulatorReceivesEveryRequestAsCatalogued) {
  CReplyLog replies;
  ResponseHandler anyReply = ::kel::framework::MakeDelegate(&replies, &CReplyLog::OnAnyReply);
  CExternalDeviceSession* session = AddSession("dut1");
  m_sim.clearReceived();  // the declaration and start that opened the session
  const std::vector<uint32_t> ids = {301, 302};
  const auto cases = CatalogueCases(session->GetObjectHandle(), ids);

  CExternalDeviceCommandHelper engine;
  engine.m_waitTime = 30;
  std::vector<std::string> sent;
  for (const auto& c : cases) {
    lynrpc::Message request;
    c.build(request);
    sent.push_back(lynrpc::to_log_string(request, false));
    engine.SendAsyncMessage(session, request, &anyReply, nullptr);
  }
  engine.Execute();
  ASSERT_TRUE(engine.m_isCompleted);
  EXPECT_EQ(replies.Sessions().size(), cases.size());

  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].request);
    const auto received = m_sim.received(cases[i].request);
    ASSERT_EQ(received.size(), 1u);
    const lynrpc::Message& got = received[0].message;
    EXPECT_EQ(got.get_msg_type(), 0);
    EXPECT_EQ(Layout(got), cases[i].members);
    EXPECT_EQ(lynrpc::to_log_string(got, false), sent[i]);
  }
}

}  // namespace
}  // namespace enginetest
}  // namespace configurator
}  // namespace kel
