// Notification routes: registering, forgetting, and matching arriving notifications to them.
#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "kelhost/Logger.h"
#include "kelhost/Messenger.h"
#include "kelhost/TaskManager.h"
#include "rpc/RpcCore.h"
#include "rpc/RpcStatus.h"

namespace kel {
namespace framework {

namespace wire = lynrpc::wire;

namespace {

// A subscription answer that says no.
bool ReplyReportsError(const lynrpc::Message& reply, std::string& why) {
  // The caller passes why empty, since it doubles as the verdict. Members that are missing or of
  // another type count as no objection.
  if (const lynrpc::Tm_value* ret = reply.find(kRpcMemberGroup, "Return")) {
    if (ret->type() == lynrpc::TMV_BOOL && !ret->as_bool()) {
      why = "Return false";
    }
  }
  if (const lynrpc::Tm_value* err = reply.find(kRpcMemberGroup, "ErrNo")) {
    if (err->type() == lynrpc::TMV_STRING && err->as_string() != "NONE") {
      // Replaces a reason taken from Return. An ErrNo of "BUSY" with an ErrorInfo of "full" gives
      // "ErrNo BUSY: full".
      why = "ErrNo " + err->as_string();
    }
  }
  if (why.empty()) return false;
  if (const lynrpc::Tm_value* info = reply.find(kRpcMemberGroup, "ErrorInfo")) {
    if (info->type() == lynrpc::TMV_STRING && !info->as_string().empty()) why += ": " + info->as_string();
  }
  return true;
}

}  // namespace

int CRpcCore::Register(Messenger* messenger, const lynrpc::Message& request, const std::string& name,
                       const NotifyDelegate& delegate, void* context, int& id,
                       const NotificationRatePolicy& policy, bool awaitReply) {
  id = -static_cast<int>(RPC_BAD_REQUEST);
  const lynrpc::Tm_value* notifier = request.find(kRpcMemberGroup, "asyncNotifierId");
  if (notifier == nullptr || notifier->type() != lynrpc::TMV_UINT32 || delegate.IsEmpty() ||
      messenger == nullptr) {
    BLL_LOG(m_log, LogLevel::Error,
            "cannot register for " << name << ": " << request.get_request_name()
                                   << (delegate.IsEmpty() ? " has no delegate"
                                                          : " needs a uint32 asyncNotifierId in group 1"));
    return id;
  }
  const RpcLink link = messenger->GetLink();
  if (!link.connection || !link.connection->IsOpen()) {
    id = -static_cast<int>(RPC_NOT_CONNECTED);
    return id;
  }

  Route route;
  route.messenger = messenger;
  route.name = name;
  route.notifierId = notifier->as_uint32();
  route.delegate = delegate;
  route.context = context;
  route.policy = policy;
  int routeId = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) {
      id = -static_cast<int>(RPC_SHUT_DOWN);
      return id;
    }
    routeId = AddRouteLocked(std::move(route));
  }

  // The route exists before the request leaves, so no early notification is lost.
  const int rc = Subscribe(messenger, request, awaitReply);
  if (rc != 0) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_routes.find(routeId);
    if (it != m_routes.end()) EraseRouteLocked(it);
    id = -rc;
    return id;
  }
  id = routeId;
  return id;
}

int CRpcCore::AddRouteLocked(Route&& route) {
  int routeId = 0;
  do {
    routeId = m_nextRouteId;
    m_nextRouteId = m_nextRouteId == INT_MAX ? 1 : m_nextRouteId + 1;
  } while (m_routes.count(routeId) != 0);
  m_routesByNotifier.emplace(route.notifierId, routeId);
  m_routesByMessenger.emplace(route.messenger, routeId);
  m_routes.emplace(routeId, std::move(route));
  return routeId;
}

namespace {

// Removes the one (key, id) entry of an index.
template <typename Index, typename Key>
void EraseIndexEntry(Index& index, const Key& key, int routeId) {
  auto range = index.equal_range(key);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == routeId) {
      index.erase(it);
      return;
    }
  }
}

}  // namespace

void CRpcCore::EraseRouteLocked(std::map<int, Route>::iterator it) {
  EraseIndexEntry(m_routesByNotifier, it->second.notifierId, it->first);
  EraseIndexEntry(m_routesByMessenger, it->second.messenger, it->first);
  m_routes.erase(it);
}

int CRpcCore::Subscribe(Messenger* messenger, const lynrpc::Message& request, bool awaitReply) {
  if (!awaitReply) return SendAsync(messenger, request, ResponseDelegate(), nullptr, 0, true, false);
  lynrpc::Message reply;
  const int rc = SendSync(messenger, request, reply, 0);
  std::string why;
  if (rc == 0 && ReplyReportsError(reply, why)) {
    BLL_LOG(m_log, LogLevel::Warn, request.get_request_name() << " refused by the Device Vantor: " << why);
    return RPC_REFUSED;
  }
  return rc;
}

int CRpcCore::Deregister(Messenger* messenger, const lynrpc::Message* request, int id) {
  bool existed = false;
  {
    CTaskHold hold;  // as DropPending: no delivery to the route is running once this returns
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_routes.find(id);
    if (it != m_routes.end() && it->second.messenger == messenger) {
      EraseRouteLocked(it);
      existed = true;
    }
  }
  if (request != nullptr) return SendAsync(messenger, *request, ResponseDelegate(), nullptr, 0, true, false);
  return existed ? 0 : RPC_BAD_REQUEST;
}

void CRpcCore::ForgetMessenger(Messenger* owner) {
  CTaskHold hold;
  std::lock_guard<std::mutex> lock(m_mutex);
  // Only this messenger's routes, found by the index: closing a project stays linear in its devices.
  auto range = m_routesByMessenger.equal_range(owner);
  std::vector<int> ids;
  for (auto it = range.first; it != range.second; ++it) ids.push_back(it->second);
  for (int id : ids) {
    auto it = m_routes.find(id);
    if (it != m_routes.end()) EraseRouteLocked(it);
  }
  auto linked = m_linkOfMessenger.find(owner);
  if (linked != m_linkOfMessenger.end()) {
    auto link = m_links.find(linked->second);
    if (link != m_links.end()) link->second.owner = nullptr;
    m_linkOfMessenger.erase(linked);
  }
}

void CRpcCore::OnNotification(CRpcConnection& connection, wire::Frame&& frame) {
  const lynrpc::Tm_value* notifier = frame.message.find(kRpcMemberGroup, "asyncNotifierId");
  const bool hasId = notifier != nullptr && notifier->type() == lynrpc::TMV_UINT32;
  // The 0 is only a filler: without a valid id no route is looked up.
  const uint32_t notifierId = hasId ? notifier->as_uint32() : 0;
  std::vector<int> targets;
  if (hasId) {
    // Choosing the routes and queueing happen under one lock, so a route cannot vanish between the
    // two steps.
    std::lock_guard<std::mutex> lock(m_mutex);
    targets = TakeRoutesLocked(connection.Id(), notifierId, frame.message.get_request_name());
    for (std::size_t i = 0; i < targets.size(); ++i) {
      Delivery delivery;
      delivery.kind = DeliveryKind::Notification;
      delivery.routeId = targets[i];
      // Every route needs its own message: with three targets the first two get copies and the
      // last takes the original.
      delivery.message = i + 1 == targets.size() ? std::move(frame.message) : frame.message;
      QueueDeliveryLocked(std::move(delivery));
    }
  }
  // With no targets the message was never moved, so its name can still be read here.
  if (targets.empty()) {
    BLL_LOG(m_log, LogLevel::Debug,
            "notification " << frame.message.get_request_name() << " (asyncNotifierId "
                            << (hasId ? std::to_string(notifierId) : std::string("missing")) << ") from "
                            << connection.Peer() << " has no registration; dropped");
  }
}

std::vector<int> CRpcCore::TakeRoutesLocked(uint64_t connectionId, uint32_t notifierId,
                                            const std::string& name) {
  std::vector<int> targets;
  auto range = m_routesByNotifier.equal_range(notifierId);
  for (auto it = range.first; it != range.second; ++it) {
    auto route = m_routes.find(it->second);
    if (route == m_routes.end() || route->second.name != name) continue;
    // The route's messenger must be linked over this connection now.
    auto linked = m_linkOfMessenger.find(route->second.messenger);
    if (linked == m_linkOfMessenger.end()) continue;
    auto link = m_links.find(linked->second);
    if (link == m_links.end() || link->second.connection->Id() != connectionId) continue;
    targets.push_back(it->second);
  }
  std::sort(targets.begin(), targets.end());  // registration order, as the routes' ids give it
  const Clock::time_point now = Clock::now();
  std::vector<int> taken;
  for (int id : targets) {
    Route& r = m_routes.find(id)->second;
    const uint32_t minMs = r.policy.GetMinIntervalMs();
    if (minMs != 0 && r.delivered && now - r.lastDelivery < std::chrono::milliseconds(minMs)) {
      m_droppedNotifications.fetch_add(1);
      continue;
    }
    r.delivered = true;
    r.lastDelivery = now;
    taken.push_back(id);
  }
  return taken;
}

}  // namespace framework
}  // namespace kel
