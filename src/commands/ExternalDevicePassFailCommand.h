#pragma once
// Abstract base of the device commands judged pass or fail, and the resolution of a command's handle list
// into the sessions it acts on. The host owns each command; it runs on one command task at a time, under
// the task hold, while its reply handler runs on the RPC reply thread during the engine's wait.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "commands/ExternalDeviceBaseCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "kelhost/CollectionProperty.h"
#include "kelhost/PassFailCommand.h"
#include "kelhost/ValidationContext.h"
#include "lynrpc/lynrpc.h"

namespace kel {
namespace core {
class CExternalDevice;
}  // namespace core
namespace configurator {

class CExternalDeviceCommandHelper;
class CExternalDeviceSession;

// The sessions a command acts on; each at most once, in no meaningful order.
using ExternalDeviceSessionSet = std::set<CExternalDeviceSession*>;

// The sessions the handles name: every session of the active project for a project handle (as the only
// entry), a device's session, or a session. When any handle does not resolve, adds one validation error
// ("<name> :" + the messages) to `ctx` and throws CCommandErrorException with the messages, each beginning
// with `commandName`. Under the task hold; yields it once before the lookups.
ExternalDeviceSessionSet GetSessionsFromHandleList(
    const ::kel::framework::CollectionProperty<uint32_t>& handles,
    ::kel::framework::CBaseValidationContext& ctx, const std::string& commandName);

// The error of a command type that has no recorded test case for the device's type (resource 0x31000008);
// a null device gives an empty type.
std::string NoTestCaseText(uint8_t commandType, const ::kel::core::CExternalDevice* device);
// Sets NoTestCaseText as the command's status text and throws CCommandErrorException with it.
[[noreturn]] void FailNoTestCase(::kel::framework::CCommand& command, uint8_t commandType,
                                 const ::kel::core::CExternalDevice* device);

class EDC_API CExternalDevicePassFailCommand : public ::kel::framework::CPassFailCommand,
                                               public CExternalDeviceBaseCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x3101C000;

  ~CExternalDevicePassFailCommand() override = default;

  // Back to "not judged".
  bool DoReset() override;
  // Each concrete command runs its work here and handles its replies below. Not pure, so that a command
  // class without its own run still loads: it fails with the host's "nothing to run" text.
  bool DoPassFailRun() override { return ::kel::framework::CPassFailCommand::DoPassFailRun(); }
  // One reply of the run, on the RPC reply thread under the engine's lock. A reply it cannot read throws;
  // the engine fails the session and hands the reason to the recorder passed with the request, one of the
  // two below.
  virtual void OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply, void* context) {
    (void)session, (void)reply, (void)context;
  }
  // A failed reply of `session`: the session fails with `reason`, which is appended to the error text as
  // " Session NAME got error:" + reason.
  void RecordFailedReply(CExternalDeviceSession* session, const std::string& reason);
  // The same, for the commands whose error text is the last failed reply's reason alone.
  void RecordLastFailedReply(CExternalDeviceSession* session, const std::string& reason);

 protected:
  // Abstract: only derived classes are made.
  CExternalDevicePassFailCommand() = default;

  // Judges a finished run: passed when the engine completed and every session succeeded; otherwise sets
  // the failed state and throws CCommandErrorException (the engine's text on a time-out, else the texts
  // the reply handler collected). Called after the engine's wait has ended.
  void CheckCmdResult(const ExternalDeviceSessionSet& sessions, bool& completed,
                      const std::string& errorText);

  // Fails the run of a command type that has no recorded test case for the device's type: the failed
  // state, then FailNoTestCase.
  [[noreturn]] void FailUnmappedTestCase(uint8_t commandType, const ::kel::core::CExternalDevice* device);

  // The reply handler of the commands whose reply carries only Return and ErrorInfo: "Command Successful"
  // and a succeeded session, or RecordFailedReply with the reply's error.
  void RecordReturnReply(CExternalDeviceSession* session, const lynrpc::Message& reply);
  // The two recorders as a request hands them to the engine, for the replies OnMsgResponse cannot read.
  UnreadableReplyHandler FailedReplyRecorder() {
    return ::kel::framework::MakeDelegate(this, &CExternalDevicePassFailCommand::RecordFailedReply);
  }
  UnreadableReplyHandler LastFailedReplyRecorder() {
    return ::kel::framework::MakeDelegate(this, &CExternalDevicePassFailCommand::RecordLastFailedReply);
  }

  // Where a run logs its end: before the check, so also for a failed run, or after it, so only for a
  // passed one.
  enum class EndLog { BeforeCheck, AfterCheck };
  // Sends the request of one session through the engine, or settles the session without one.
  using SessionRequest =
      std::function<void(CExternalDeviceSession* session, CExternalDeviceCommandHelper& engine)>;

  // The run of a command with one request per target session: logs its begin, empties the error text,
  // resolves `handles` (see GetSessionsFromHandleList), hands each session to `request` with one engine
  // that waits `waitTime` seconds, runs the engine and judges the outcome with CheckCmdResult. Returns
  // the completion flag; a throw of `request` ends the run, dropping the requests already sent.
  bool RunForEachSession(const ::kel::framework::CollectionProperty<uint32_t>& handles, uint32_t waitTime,
                         EndLog endLog, const SessionRequest& request);
};

}  // namespace configurator
}  // namespace kel
