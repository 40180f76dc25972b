#include "kelhost/RpcManager.h"

#include "rpc/RpcCore.h"

namespace kel {
namespace framework {

CRpcManager& CRpcManager::Instance() {
  // Never destroyed: messengers and delegates may still call it while static objects die.
  static CRpcManager* manager = [] {
    CRpcCore::Get();
    return new CRpcManager();
  }();
  return *manager;
}

CRpcManager::CRpcManager() = default;
CRpcManager::~CRpcManager() = default;

int CRpcManager::SendAsyncMessage(Messenger* messenger, const lynrpc::Message& request,
                                  ResponseDelegate delegate, void* context, uint32_t timeoutMs, bool final) {
  return CRpcCore::Get().SendAsync(messenger, request, delegate, context, timeoutMs, final, false);
}

int CRpcManager::SendAsyncMessageNoHold(Messenger* messenger, const lynrpc::Message& request,
                                        ResponseDelegate delegate, void* context, uint32_t timeoutMs,
                                        bool final) {
  return CRpcCore::Get().SendAsync(messenger, request, delegate, context, timeoutMs, final, true);
}

// A timeoutSec of 0 selects the default time-out.
int CRpcManager::SendSyncMessage(Messenger* messenger, const lynrpc::Message& request, lynrpc::Message& reply,
                                 uint32_t timeoutSec) {
  return CRpcCore::Get().SendSync(messenger, request, reply, timeoutSec);
}

int CRpcManager::DropPendingResponses(const ResponseDelegate& delegate) {
  return CRpcCore::Get().DropPending(delegate);
}

// The return value equals id: a positive route id, or a negated status on failure.
int CRpcManager::RegisterForNotification(Messenger* messenger, const lynrpc::Message& request,
                                         const std::string& name, NotifyDelegate delegate, void* context,
                                         int& id, const NotificationRatePolicy& policy, bool awaitReply) {
  return CRpcCore::Get().Register(messenger, request, name, delegate, context, id, policy, awaitReply);
}

// Returns the status of sending the request, whether or not the route existed.
int CRpcManager::DeregisterForNotification(Messenger* messenger, const lynrpc::Message& request, int id) {
  return CRpcCore::Get().Deregister(messenger, &request, id);
}

// Forgets the route locally and sends nothing; an id that is unknown or belongs to another
// messenger gives RPC_BAD_REQUEST.
int CRpcManager::DeregisterForNotification(Messenger* messenger, int id) {
  return CRpcCore::Get().Deregister(messenger, nullptr, id);
}

uint32_t CRpcManager::GetDefaultTimeoutSec() const { return CRpcCore::Get().DefaultTimeoutSec(); }

std::size_t CRpcManager::PendingCount() const { return CRpcCore::Get().PendingCount(); }

uint64_t CRpcManager::DroppedNotificationCount() const { return CRpcCore::Get().DroppedNotifications(); }

uint64_t CRpcManager::AwaitedReplyCount() const { return CRpcCore::Get().AwaitedReplies(); }

uint64_t CRpcManager::AnsweredReplyCount() const { return CRpcCore::Get().AnsweredReplies(); }

const NotificationRatePolicy& NotificationRatePolicy::GetDefaultPolicy() {
  static const NotificationRatePolicy policy;
  return policy;
}

}  // namespace framework
}  // namespace kel
