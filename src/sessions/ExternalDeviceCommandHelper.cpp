#include "sessions/ExternalDeviceCommandHelper.h"

#include <exception>
#include <limits>

#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/ResourceFormatter.h"
#include "kelhost/TaskManager.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {

using ::kel::core::CExternalDevice;
using ::kel::framework::CCtmReverseLock;
using ::kel::framework::CHandleRegistry;
using ::kel::framework::CLock;
using ::kel::framework::ConvertToType;
using ::kel::framework::CRpcManager;
using ::kel::framework::Messenger;
using ::kel::framework::ResourceFormatter;
using lynrpc::Message;

std::atomic<uint32_t> CExternalDeviceCommandHelper::s_sequenceNumber{0};

namespace {

// Why the RPC manager refused a send. Without a connection, the messenger's reason (the Device Vantor is
// not reachable, the connection was lost) says more than the status.
std::string SendFailure(const Messenger* messenger, int rc) {
  if (messenger == nullptr) return "the session belongs to no external device";
  if (rc == ::kel::framework::RPC_NOT_CONNECTED) {
    const std::string why = messenger->LastConnectionError();
    if (!why.empty()) return why;
  }
  return ::kel::framework::RpcStatusText(rc);
}

}  // namespace

CExternalDeviceCommandHelper::CExternalDeviceCommandHelper()
    : m_responseDelegate(::kel::framework::MakeDelegate(this, &CExternalDeviceCommandHelper::OnResponse)) {}

CExternalDeviceCommandHelper::~CExternalDeviceCommandHelper() {
  bool outstanding = false;
  {
    CCtmReverseLock unhold;
    CLock lock(m_mutex);
    outstanding = !m_pendingRequests.empty();
  }
  if (outstanding) {
    // A command that throws between its sends and Execute, or one that timed out, still has requests out:
    // the RPC manager must forget them before this engine goes away.
    try {
      CRpcManager::Instance().DropPendingResponses(m_responseDelegate);
    } catch (const std::exception& e) {
      EDC_LOG_ERROR("CExternalDeviceCommandHelper: cannot drop pending responses: " << e.what());
    }
  }
  // Nothing is delivered any more; a delivery still inside OnResponse holds m_mutex until it is done.
  CCtmReverseLock unhold;
  CLock lock(m_mutex);
  for (auto& item : m_pendingRequests) delete item.second.requestContext;
  m_pendingRequests.clear();
}

void CExternalDeviceCommandHelper::SendAsyncMessage(CExternalDeviceSession* session, const Message& request,
                                                    ResponseHandler* handler, void* context,
                                                    UnreadableReplyHandler onUnreadable) {
  EDC_LOG_DEBUG("CExternalDeviceCommandHelper::SendAsyncMessage: Begin");
  if (session == nullptr) {
    EDC_LOG_INFO(ResourceFormatter::Format(RES_SEND_MESSAGE_FAILED, request.get_request_name()));
    EDC_LOG_DEBUG("CExternalDeviceCommandHelper::SendAsyncMessage: End");
    return;
  }
  session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_PENDING);

  uint32_t sequence = 0;
  uint32_t* requestContext = nullptr;
  {
    CCtmReverseLock unhold;
    CLock lock(m_mutex);
    sequence = s_sequenceNumber.fetch_add(1, std::memory_order_relaxed) + 1;
    requestContext = new uint32_t(sequence);
    // Only a wrapped counter meets an old entry. Its context stays with the RPC manager: a late reply
    // carrying it no longer matches and is dropped (and freed) by OnResponse.
    m_pendingRequests.erase(sequence);
    // A reply may have emptied the table (and signalled) between two sends of this run.
    if (m_pendingRequests.empty()) m_completionEvent.Reset();
    m_pendingRequests[sequence] =
        PendingRequest{session->GetObjectHandle(), handler, context, onUnreadable, requestContext};
  }

  Messenger* messenger = nullptr;
  if (CExternalDevice* device = ConvertToType<CExternalDevice>(session->GetParent())) messenger = device;
  int rc = -1;
  if (messenger != nullptr) {
    rc = CRpcManager::Instance().SendAsyncMessage(messenger, request, m_responseDelegate, requestContext, 0,
                                                  true);
  }
  if (rc != 0) {
    RemovePending(sequence, requestContext);
    delete requestContext;
    EDC_LOG_INFO(ResourceFormatter::Format(RES_SEND_MESSAGE_FAILED, request.get_request_name()));
    session->FailCommand("send message " + request.get_request_name() +
                         " failed: " + SendFailure(messenger, rc));
  } else {
    ++m_sentCount;
  }
  EDC_LOG_DEBUG("CExternalDeviceCommandHelper::SendAsyncMessage: End");
}

void CExternalDeviceCommandHelper::RemovePending(uint32_t sequence, const uint32_t* requestContext) {
  CCtmReverseLock unhold;
  CLock lock(m_mutex);
  auto it = m_pendingRequests.find(sequence);
  if (it != m_pendingRequests.end() && it->second.requestContext == requestContext)
    m_pendingRequests.erase(it);
}

void CExternalDeviceCommandHelper::Execute() {
  EDC_LOG_DEBUG("CExternalDeviceCommandHelper::Execute: Begin");
  m_isCompleted = false;
  {
    CCtmReverseLock unhold;
    CLock lock(m_mutex);
    // Every send failed, or every reply is in already.
    if (m_pendingRequests.empty()) {
      m_isCompleted = true;
      return;
    }
  }

  int waited = 0;
  {
    CCtmReverseLock unhold;
    const uint64_t ms = static_cast<uint64_t>(m_waitTime) * 1000u;
    waited = m_completionEvent.WaitInterruptible(
        static_cast<uint32_t>(std::min<uint64_t>(ms, std::numeric_limits<uint32_t>::max())));
  }
  if (waited == ::kel::framework::CConditionalEvent::kInterrupted) {
    // The host is stopping the run: the replies are given up as on a time-out, with a text of their own.
    CRpcManager::Instance().DropPendingResponses(m_responseDelegate);
    m_errorText = " interrupted";
  } else if (waited == 0) {
    m_isCompleted = true;
  } else {
    CRpcManager::Instance().DropPendingResponses(m_responseDelegate);
    m_errorText = " time out";
    LogSilentSessions();
  }
  EDC_LOG_DEBUG("CExternalDeviceCommandHelper::Execute: End");
}

void CExternalDeviceCommandHelper::LogSilentSessions() const {
  // Enough names to find the silent ones; a thousand of them would drown the line.
  constexpr std::size_t kMaxNames = 20;
  std::vector<uint32_t> silent;
  {
    CCtmReverseLock unhold;
    CLock lock(m_mutex);
    for (const auto& item : m_pendingRequests) silent.push_back(item.second.sessionHandle);
  }
  std::string names;
  for (std::size_t i = 0; i < silent.size() && i < kMaxNames; ++i) {
    if (i != 0) names += ", ";
    const auto* session = ConvertToType<CExternalDeviceSession>(CHandleRegistry::FindObject(silent[i]));
    names += session != nullptr ? session->GetName() : "deleted session " + std::to_string(silent[i]);
  }
  if (silent.size() > kMaxNames) names += " and " + std::to_string(silent.size() - kMaxNames) + " more";
  const std::size_t answered = m_sentCount > silent.size() ? m_sentCount - silent.size() : 0;
  EDC_LOG_WARN("Time out after " << m_waitTime << " s: " << silent.size() << " of " << m_sentCount
                                 << " sessions did not answer: " << names << " (" << answered
                                 << " answered)");
}

void CExternalDeviceCommandHelper::OnResponse(uint16_t /*status*/, Message* reply, void* userContext) {
  EDC_LOG_DEBUG("CExternalDeviceCommandHelper::OnResponse: Begin");
  if (userContext == nullptr) {
    EDC_LOG_WARN("Got NULL user context -- possible memory leak");
    return;
  }
  uint32_t* requestContext = static_cast<uint32_t*>(userContext);
  {
    CLock lock(m_mutex);
    const uint32_t sequence = *requestContext;
    auto it = m_pendingRequests.find(sequence);
    if (it == m_pendingRequests.end() || it->second.requestContext != requestContext) {
      EDC_LOG_INFO("Received message response with no pending session. Dropping.");
    } else {
      const PendingRequest entry = it->second;
      if (entry.handler != nullptr && !entry.handler->IsEmpty())
        HandleReply(entry.sessionHandle, *entry.handler, reply, entry.context, entry.onUnreadable);
      // Looked up again: the handler ran with the (recursive) lock held and may have touched the table.
      it = m_pendingRequests.find(sequence);
      if (it != m_pendingRequests.end() && it->second.requestContext == requestContext) {
        m_pendingRequests.erase(it);
      }
      if (m_pendingRequests.empty()) m_completionEvent.Signal();
    }
  }
  delete requestContext;
  EDC_LOG_DEBUG("CExternalDeviceCommandHelper::OnResponse: End");
}

void CExternalDeviceCommandHelper::HandleReply(uint32_t sessionHandle, const ResponseHandler& handler,
                                               Message* reply, void* context,
                                               const UnreadableReplyHandler& onUnreadable) {
  CExternalDeviceSession* session =
      ConvertToType<CExternalDeviceSession>(CHandleRegistry::FindObject(sessionHandle));
  if (session == nullptr) {
    EDC_USER_LOG_WARN("unknown external device session handle " << sessionHandle);
    return;
  }
  // A reply the handler cannot read (a member missing or of another type) fails the session here, for
  // every command alike: the RPC thread never sees the exception and the wait can still complete.
  std::string what = "no reply message";
  if (reply != nullptr) {
    try {
      handler(session, reply, context);
      return;
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
      what = "unknown exception";
    }
  }
  const std::string reason = kMalformedReplyText + what;
  // The handler may have gone as far as deleting the session.
  session = ConvertToType<CExternalDeviceSession>(CHandleRegistry::FindObject(sessionHandle));
  if (session == nullptr) {
    EDC_LOG_ERROR("CExternalDeviceCommandHelper::OnResponse: session " << sessionHandle << ": " << reason);
    return;
  }
  session->FailCommand(reason);
  if (!onUnreadable.IsEmpty()) onUnreadable(session, reason);
}

std::vector<uint32_t> CExternalDeviceCommandHelper::GetPendingSequenceNumbers() const {
  CCtmReverseLock unhold;
  CLock lock(m_mutex);
  std::vector<uint32_t> numbers;
  numbers.reserve(m_pendingRequests.size());
  for (const auto& item : m_pendingRequests) numbers.push_back(item.first);
  return numbers;
}

uint32_t CExternalDeviceCommandHelper::GetLastSequenceNumber() {
  return s_sequenceNumber.load(std::memory_order_relaxed);
}

}  // namespace configurator
}  // namespace kel
