// Connections: opening them for messengers, and the table that ties each to its owner until it closes.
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

std::shared_ptr<CRpcConnection> CRpcCore::Connect(Messenger* owner, const std::string& ownerName,
                                                  const std::string& host, uint16_t port, uint32_t timeoutSec,
                                                  std::string& error, bool& remembered) {
  remembered = false;
  const std::string endpoint = JoinHostPort(host, port);
  const auto fail = [&](const std::string& reason) {
    error = "cannot connect to the Device Vantor at " + endpoint + ": " + reason;
    return nullptr;
  };
  if (OnIoThread()) return fail("cannot connect from the RPC I/O thread");
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) return fail(RpcStatusText(RPC_SHUT_DOWN));
    auto known = m_unreachable.find(endpoint);
    if (known != m_unreachable.end()) {
      if (Clock::now() < known->second.retryAfter) {
        error = known->second.error;
        remembered = true;
        return nullptr;
      }
      m_unreachable.erase(known);
    }
  }
  const uint32_t seconds = timeoutSec != 0 ? timeoutSec : DefaultTimeoutSec();
  std::shared_ptr<CConnectAttempt> attempt = CConnectAttempt::Start(m_io, host, port, seconds);
  std::string reason;
  if (!attempt->Wait(reason)) {
    if (!attempt->Unreachable()) return fail(reason);
    error = "the Device Vantor at " + endpoint + " is not reachable: " + reason;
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
  return AddConnection(owner, ownerName, *attempt, error);
}

std::shared_ptr<CRpcConnection> CRpcCore::AddConnection(Messenger* owner, const std::string& ownerName,
                                                        CConnectAttempt& attempt, std::string& error) {
  std::shared_ptr<CRpcConnection> connection;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) {
      error = RpcStatusText(RPC_SHUT_DOWN);
      boost::system::error_code ignored;
      attempt.Socket().close(ignored);
      return nullptr;
    }
    const uint64_t id = m_nextConnectionId++;
    connection = std::make_shared<CRpcConnection>(*this, std::move(attempt.Socket()), id, attempt.Peer());
    ConnectionEntry entry;
    entry.connection = connection;
    entry.owner = owner;
    entry.ownerText = ownerName + " (" + attempt.Peer() + ")";
    m_connections.emplace(id, std::move(entry));
  }
  BLL_LOG(m_log, LogLevel::Info, "connected to " << ownerName << " (" << connection->Peer() << ")");
  connection->Start();
  return connection;
}

void CRpcCore::Disconnect(Messenger* owner, const std::shared_ptr<CRpcConnection>& connection,
                          const std::string& why) {
  (void)owner;
  if (connection) connection->Close(why);
}

void CRpcCore::OnClosed(CRpcConnection& connection, const std::string& reason, CloseCause cause) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::string ownerText = connection.Peer();
  auto entry = m_connections.find(connection.Id());
  if (entry != m_connections.end()) ownerText = entry->second.ownerText;
  const std::string info = "connection to " + ownerText + " was lost: " + reason;
  if (entry != m_connections.end()) {
    if (entry->second.owner != nullptr) entry->second.owner->NoteConnectionLost(info);
    m_connections.erase(entry);
  }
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
  AnswerConnectionLostLocked(connection.Id(), info);
}

}  // namespace framework
}  // namespace kel
