// Connections and links: opening connections for messengers, sharing one per endpoint where asked, and the
// tables that tie each messenger to its connection until it disconnects or the connection ends.
#include <algorithm>
#include <iterator>
#include <utility>

#include "kelhost/Logger.h"
#include "kelhost/Messenger.h"
#include "rpc/ConnectAttempt.h"
#include "rpc/RpcCore.h"
#include "rpc/RpcSettings.h"
#include "rpc/RpcStatus.h"

namespace kel {
namespace framework {

// Works through the tables under m_mutex in a fixed order: an endpoint lately found unreachable, a
// live shared connection, a shared connect in progress. Only when none of them settles it does
// this thread open a connection through Open. The mutex is released before every wait. An empty
// link means failure, with the reason in `error`; `remembered` tells Messenger::Connect to log at
// Debug, because the reason was already found elsewhere.
RpcLink CRpcCore::Connect(Messenger* owner, const std::string& ownerName, const std::string& host,
                          uint16_t port, uint32_t timeoutSec, bool shared, std::string& error,
                          bool& remembered) {
  remembered = false;
  const std::string endpoint = JoinHostPort(host, port);
  const auto fail = [&](const std::string& reason) {
    error = "cannot connect to the Device Vantor at " + endpoint + ": " + reason;
    return RpcLink();
  };
  // The wait below needs the RPC thread to run the connect's handlers; from inside one of them it
  // would hold up the very I/O it waits for.
  if (InIoHandler()) return fail("cannot connect from the RPC I/O thread");
  const uint32_t seconds = timeoutSec != 0 ? timeoutSec : DefaultTimeoutSec();
  std::shared_ptr<SharedConnect> joined;
  std::shared_ptr<SharedConnect> made;
  // Each pass reads the tables afresh. The loop is left with `joined` or `made` set for a shared
  // connect, and with neither for a private one.
  for (;;) {
    std::shared_ptr<CRpcConnection> live;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_stopping) return fail(RpcStatusText(RPC_SHUT_DOWN));
      auto known = m_unreachable.find(endpoint);
      if (known != m_unreachable.end()) {
        // With a retry delay of 30 s and a failure at second 100, callers up to second 130 get the
        // stored error at once; from 130 on the entry is dropped and the endpoint is tried again.
        if (Clock::now() < known->second.retryAfter) {
          error = known->second.error;
          remembered = true;
          return RpcLink();
        }
        m_unreachable.erase(known);
      }
      if (shared) {
        live = SharedConnectionLocked(endpoint);
        if (!live) {
          auto under = m_sharedConnects.find(endpoint);
          if (under != m_sharedConnects.end()) {
            joined = under->second;
          } else {
            // Registered under the same lock as the lookup, so two messengers cannot both become
            // the one that opens this endpoint.
            made = std::make_shared<SharedConnect>();
            m_sharedConnects[endpoint] = made;
          }
        }
      }
    }
    if (!live) break;
    // Called with m_mutex released, since AttachLink locks it itself.
    RpcLink link = AttachLink(owner, ownerName, live, error);
    if (link.connection) return link;
    // It closed as this messenger came to it: look again, which connects anew.
  }

  std::shared_ptr<CRpcConnection> connection;
  // The wait outlasts this caller's own timeout by five seconds, 15 s for a timeout of 10, which
  // leaves the opening messenger room to report its own outcome first.
  if (joined) {
    // Another messenger connects there now: its outcome is this one's, as if found by this connect.
    const bool finished = Await(joined->mutex, joined->done,
                                Clock::now() + std::chrono::seconds(seconds) + std::chrono::seconds(5),
                                [&] { return joined->finished; });
    std::lock_guard<std::mutex> lock(joined->mutex);
    if (!finished) return fail("timed out after " + std::to_string(seconds) + " s");
    if (!joined->connection) {
      error = joined->error;
      remembered = true;
      return RpcLink();
    }
    connection = joined->connection;
  } else {
    connection = Open(host, port, seconds, shared ? endpoint : std::string(), error);
    if (made) {
      {
        // Open has by now recorded its result, in m_sharedConnections or, for an unreachable peer,
        // in m_unreachable. Erasing the pending entry only afterwards leaves no gap in which a
        // newcomer finds neither and connects a second time.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sharedConnects.erase(endpoint);
      }
      // Those who joined hold their own pointer to this record, so they can still read the outcome
      // after its table entry is gone.
      std::lock_guard<std::mutex> lock(made->mutex);
      made->finished = true;
      made->connection = connection;
      made->error = error;
      made->done.notify_all();
    }
    if (!connection) return RpcLink();
  }
  return AttachLink(owner, ownerName, connection, error);
}

// Runs one attempt to its end without holding m_mutex. An empty `sharedEndpoint` keeps the
// connection out of m_sharedConnections, so no other messenger will find it there.
std::shared_ptr<CRpcConnection> CRpcCore::Open(const std::string& host, uint16_t port, uint32_t seconds,
                                               const std::string& sharedEndpoint, std::string& error) {
  const std::string endpoint = JoinHostPort(host, port);
  std::shared_ptr<CConnectAttempt> attempt = CConnectAttempt::Start(m_io, host, port, seconds);
  std::string reason;
  if (!attempt->Wait(*this, reason)) {
    // A failure of this host, such as a name that does not resolve, is not remembered: the next
    // connect tries again at once.
    if (!attempt->Unreachable()) {
      error = "cannot connect to the Device Vantor at " + endpoint + ": " + reason;
      return nullptr;
    }
    error = "the Device Vantor at " + endpoint + " is not reachable: " + reason;
    // Taken after the wait, so the delay counts from the failure: an attempt begun at second 0
    // that fails at 10 blocks retries until 40 if the delay is 30 s.
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only endpoints found unreachable lately are kept.
    for (auto it = m_unreachable.begin(); it != m_unreachable.end();)
      it = it->second.retryAfter <= now ? m_unreachable.erase(it) : std::next(it);
    m_unreachable[endpoint] = Unreachable{error, now + std::chrono::seconds(VantorRetryAfterSec())};
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unreachable.erase(endpoint);  // it came up
  }
  return AddConnection(*attempt, sharedEndpoint, error);
}

std::shared_ptr<CRpcConnection> CRpcCore::AddConnection(CConnectAttempt& attempt,
                                                        const std::string& sharedEndpoint,
                                                        std::string& error) {
  std::shared_ptr<CRpcConnection> connection;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tested under the lock that also covers the insertion, so no connection enters the table once
    // m_stopping is set.
    if (m_stopping) {
      error = RpcStatusText(RPC_SHUT_DOWN);
      boost::system::error_code ignored;
      attempt.Socket().close(ignored);
      return nullptr;
    }
    const uint64_t id = m_nextConnectionId++;
    connection = std::make_shared<CRpcConnection>(*this, std::move(attempt.Socket()), id, attempt.Peer());
    ConnectionEntry entry;
    // A weak reference: the links and the connection's pending handlers keep it alive, not this
    // table.
    entry.connection = connection;
    entry.sharedEndpoint = sharedEndpoint;
    m_connections.emplace(id, std::move(entry));
    if (!sharedEndpoint.empty()) m_sharedConnections[sharedEndpoint] = id;
  }
  // Reading starts only once the entry exists; otherwise an early close would reach OnClosed, find
  // no entry and go unnoticed.
  connection->Start();
  return connection;
}

// Ties a messenger to a connection that may have closed since it was looked up. The check and the
// insertion share one lock with OnClosed, so a link is either refused here or found there when the
// connection ends.
RpcLink CRpcCore::AttachLink(Messenger* owner, const std::string& ownerName,
                             const std::shared_ptr<CRpcConnection>& connection, std::string& error) {
  RpcLink link;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto entry = m_connections.find(connection->Id());
    if (m_stopping || entry == m_connections.end() || !connection->IsOpen()) {
      error = "cannot connect to the Device Vantor at " + connection->Peer() + ": " +
              (m_stopping ? RpcStatusText(RPC_SHUT_DOWN) : "the connection closed as it was made");
      return link;
    }
    link.connection = connection;
    link.id = m_nextLinkId++;
    Link& made = m_links[link.id];
    made.connection = connection;
    made.owner = owner;
    made.ownerText = ownerName + " (" + connection->Peer() + ")";
    entry->second.links.insert(link.id);
    m_linkOfMessenger[owner] = link.id;
  }
  BLL_LOG(m_log, LogLevel::Info, "connected to " << ownerName << " (" << connection->Peer() << ")");
  return link;
}

// The caller holds m_mutex. An entry whose connection is gone or closed is removed on the way, so
// the endpoint can be opened anew.
std::shared_ptr<CRpcConnection> CRpcCore::SharedConnectionLocked(const std::string& endpoint) {
  auto shared = m_sharedConnections.find(endpoint);
  if (shared == m_sharedConnections.end()) return nullptr;
  auto entry = m_connections.find(shared->second);
  std::shared_ptr<CRpcConnection> connection =
      entry != m_connections.end() ? entry->second.connection.lock() : nullptr;
  if (connection && connection->IsOpen()) return connection;
  m_sharedConnections.erase(shared);
  return nullptr;
}

// The caller holds m_mutex, and `it` is invalid afterwards.
void CRpcCore::EraseLinkLocked(std::unordered_map<uint64_t, Link>::iterator it) {
  auto owner = m_linkOfMessenger.find(it->second.owner);
  // The messenger may have a newer link by now: erasing link 7 must leave its mapping alone if
  // that already says 9.
  if (owner != m_linkOfMessenger.end() && owner->second == it->first) m_linkOfMessenger.erase(owner);
  auto entry = m_connections.find(it->second.connection->Id());
  if (entry != m_connections.end()) entry->second.links.erase(it->first);
  m_links.erase(it);
}

// Ends one messenger's use of a connection; the connection itself closes only with its last link.
// Its table entry stays until OnClosed removes it, by then without links, so nobody is told twice.
void CRpcCore::Disconnect(const RpcLink& link, const std::string& why) {
  if (!link.connection) return;
  bool close = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_links.find(link.id);
    if (it == m_links.end()) return;  // its connection ended and said so already
    const std::string ownerText = it->second.ownerText;
    BLL_LOG(m_log, LogLevel::Info, "connection to " << ownerText << " closed: " << why);
    // Needs the link's data, so it comes before the erase.
    AnswerLinkLostLocked(it->second, "connection to " + ownerText + " was lost: " + why);
    EraseLinkLocked(it);
    auto entry = m_connections.find(link.connection->Id());
    if (entry != m_connections.end() && entry->second.links.empty()) {
      // No messenger uses it any more; a later connect there opens a new one.
      if (!entry->second.sharedEndpoint.empty()) {
        // The endpoint may already belong to a newer connection, which must stay findable; hence
        // the comparison of ids.
        auto shared = m_sharedConnections.find(entry->second.sharedEndpoint);
        if (shared != m_sharedConnections.end() && shared->second == entry->first)
          m_sharedConnections.erase(shared);
      }
      close = true;
    }
  }
  if (close) link.connection->Close(why);
}

// Reached from CRpcConnection::Fail, which reports a connection's end once.
void CRpcCore::OnClosed(CRpcConnection& connection, const std::string& reason, CloseCause cause) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto entry = m_connections.find(connection.Id());
  if (entry == m_connections.end()) return;
  if (!entry->second.sharedEndpoint.empty()) {
    auto shared = m_sharedConnections.find(entry->second.sharedEndpoint);
    if (shared != m_sharedConnections.end() && shared->second == entry->first)
      m_sharedConnections.erase(shared);
  }
  // Every messenger on it hears of the end, in its own words, in the order they connected.
  std::vector<uint64_t> links(entry->second.links.begin(), entry->second.links.end());
  // Link ids are handed out in rising order, so sorting them restores the order of connecting that
  // the set of links need not keep.
  std::sort(links.begin(), links.end());
  // The ids were copied first, because this destroys the set that held them. EraseLinkLocked then
  // finds no entry and skips that step.
  m_connections.erase(entry);
  for (uint64_t id : links) {
    auto it = m_links.find(id);
    if (it == m_links.end()) continue;
    const std::string& ownerText = it->second.ownerText;
    const std::string info = "connection to " + ownerText + " was lost: " + reason;
    // Takes the messenger's own mutex while m_mutex is held. Messenger must therefore never call
    // into the core with its mutex locked; its Disconnect swaps the link out first for that
    // reason.
    if (it->second.owner != nullptr) it->second.owner->NoteConnectionLost(info);
    switch (cause) {
      case CloseCause::ByHost:
        BLL_LOG(m_log, LogLevel::Info, "connection to " << ownerText << " closed: " << reason);
        break;
      case CloseCause::Lost:
        // Said now, while the run goes on, not only when the next request finds no connection.
        BLL_LOG(m_log, LogLevel::Warn, info);
        break;
      case CloseCause::BadInput:
        BLL_LOG(m_log, LogLevel::Error, "closed the connection to " << ownerText << ": " << reason);
        break;
    }
    AnswerLinkLostLocked(it->second, info);
    EraseLinkLocked(it);
  }
}

}  // namespace framework
}  // namespace kel
