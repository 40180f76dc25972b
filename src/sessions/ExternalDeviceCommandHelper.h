#pragma once
// The request engine of one command run (or one session configuration step): sends one request per target
// session through the host's RPC manager, then waits until every reply came or the wait time ran out.
//
// Ownership: made with new by its user and deleted after Execute; owns the context it hands the RPC manager
// for each request, not the response handlers or their contexts (the sender's). Deleting it drops its
// outstanding requests with the RPC manager first, so nothing is delivered to a deleted engine.
// Threads: SendAsyncMessage, Execute and the destructor run on the caller's task holding the task hold,
// which they release while they take m_mutex or wait; OnResponse runs where the RPC manager delivers.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kelhost/ConditionalEvent.h"
#include "kelhost/Mutex.h"
#include "kelhost/RpcManager.h"
#include "lynrpc/lynrpc.h"
#include "sessions/ResponseHandler.h"

namespace kel {
namespace configurator {

class CExternalDeviceSession;

class CExternalDeviceCommandHelper {
 public:
  CExternalDeviceCommandHelper();
  ~CExternalDeviceCommandHelper();
  CExternalDeviceCommandHelper(const CExternalDeviceCommandHelper&) = delete;
  CExternalDeviceCommandHelper& operator=(const CExternalDeviceCommandHelper&) = delete;

  // Sends `request` (copied; the caller may destroy it at once) to the session's Device Vantor. The
  // outcome shows in the session's command status: pending while the reply is awaited, failed when the
  // request could not be sent or its reply could not be read (see HandleReply). `handler` and `context`
  // must stay valid until the reply came or the engine is deleted.
  void SendAsyncMessage(CExternalDeviceSession* session, const lynrpc::Message& request,
                        ResponseHandler* handler, void* context,
                        UnreadableReplyHandler onUnreadable = UnreadableReplyHandler());
  // Waits up to m_waitTime seconds for every reply; the outcome is in m_isCompleted and GetErrorText.
  void Execute();
  std::string GetErrorText() const { return m_errorText; }

  // The RPC manager's delivery of one reply, through the response delegate.
  void OnResponse(uint16_t status, lynrpc::Message* reply, void* userContext);
  // Hands `reply` to `handler` for the session with handle `sessionHandle`, as a delivery does. A handler
  // that throws (a reply it cannot read) fails the session with kMalformedReplyText and the exception's
  // text, and `onUnreadable`, when given, records that reason for the sender; nothing leaves this call.
  static void HandleReply(uint32_t sessionHandle, const ResponseHandler& handler, lynrpc::Message* reply,
                          void* context, const UnreadableReplyHandler& onUnreadable);

  // Sequence numbers of the requests still awaited, ascending.
  std::vector<uint32_t> GetPendingSequenceNumbers() const;
  // The number the last request of the process took (0 before the first).
  static uint32_t GetLastSequenceNumber();

  // Set by the caller before Execute, in seconds.
  uint32_t m_waitTime = 0;
  // True when Execute ended without a time-out (and before Execute).
  bool m_isCompleted = true;

 private:
  struct PendingRequest {
    uint32_t sessionHandle = 0;
    ResponseHandler* handler = nullptr;
    void* context = nullptr;  // the sender's
    UnreadableReplyHandler onUnreadable;
    uint32_t* requestContext = nullptr;  // ours, handed to the RPC manager; freed by OnResponse or here
  };

  // Removes entry `sequence` if it still holds `requestContext`, under m_mutex with the hold released.
  void RemovePending(uint32_t sequence, const uint32_t* requestContext);
  // After a time-out: one Warn line naming the sessions that did not answer and how many did.
  void LogSilentSessions() const;

  static std::atomic<uint32_t> s_sequenceNumber;

  ::kel::framework::ResponseDelegate m_responseDelegate;
  std::map<uint32_t, PendingRequest> m_pendingRequests;
  mutable ::kel::framework::CMutex m_mutex;
  ::kel::framework::CConditionalEvent m_completionEvent;
  std::string m_errorText;
  std::size_t m_sentCount = 0;  // requests the RPC manager took; the caller's task only
};

}  // namespace configurator
}  // namespace kel
