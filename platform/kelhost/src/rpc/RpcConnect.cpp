// Connections: opening them for messengers, and the table that ties each to its owner until it closes.
#include <utility>

#include "kelhost/Logger.h"
#include "rpc/ConnectAttempt.h"
#include "rpc/RpcCore.h"
#include "rpc/RpcStatus.h"

namespace kel {
namespace framework {

// Blocks the caller until the attempt succeeds or fails; returns null with `error` set on failure.
std::shared_ptr<CRpcConnection> CRpcCore::Connect(Messenger* owner, const std::string& ownerName,
                                                  const std::string& host, uint16_t port, uint32_t timeoutSec,
                                                  std::string& error) {
  // The attempt's handlers run on the I/O thread, so waiting there would block the very thread
  // that has to complete it.
  if (OnIoThread()) {
    error = "cannot connect from the RPC I/O thread";
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) {
      error = RpcStatusText(RPC_SHUT_DOWN);
      return nullptr;
    }
  }
  // A time-out of 0 selects the configured default.
  const uint32_t seconds = timeoutSec != 0 ? timeoutSec : DefaultTimeoutSec();
  std::shared_ptr<CConnectAttempt> attempt = CConnectAttempt::Start(m_io, host, port, seconds);
  if (!attempt->Wait(error)) return nullptr;
  return AddConnection(owner, ownerName, *attempt, error);
}

std::shared_ptr<CRpcConnection> CRpcCore::AddConnection(Messenger* owner, const std::string& ownerName,
                                                        CConnectAttempt& attempt, std::string& error) {
  std::shared_ptr<CRpcConnection> connection;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checked again because Shutdown may have begun during the wait, when m_mutex was not held.
    // With flag and table under one lock, a connection is either refused here or found in the
    // table by Shutdown.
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
  // Reading starts only once the entry is in the table; an early failure could otherwise reach
  // OnClosed before the owner is known.
  connection->Start();
  return connection;
}

void CRpcCore::Disconnect(Messenger* owner, const std::shared_ptr<CRpcConnection>& connection,
                          const std::string& why) {
  (void)owner;
  // Only requests the close; the table entry is removed later, when the I/O thread reports back
  // through OnClosed.
  if (connection) connection->Close(why);
}

void CRpcCore::OnClosed(CRpcConnection& connection, const std::string& reason, bool isError) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The peer address serves as the name if the entry is already gone.
  std::string ownerText = connection.Peer();
  auto entry = m_connections.find(connection.Id());
  if (entry != m_connections.end()) {
    ownerText = entry->second.ownerText;
    m_connections.erase(entry);
  }
  if (isError) {
    BLL_LOG(m_log, LogLevel::Error, "closed the connection to " << ownerText << ": " << reason);
  } else {
    BLL_LOG(m_log, LogLevel::Info, "connection to " << ownerText << " closed: " << reason);
  }
  // Requests still waiting on this connection are answered now, as their replies can no longer
  // arrive. It runs under the same lock as the removal from the table.
  AnswerConnectionLostLocked(connection.Id(), "connection to " + ownerText + " was lost: " + reason);
}

}  // namespace framework
}  // namespace kel
