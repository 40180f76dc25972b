#include "kelhost/Messenger.h"

#include <mutex>
#include <utility>

#include "kelhost/Logger.h"
#include "kelhost/RpcManager.h"
#include "rpc/RpcCore.h"
#include "rpc/RpcSettings.h"

namespace kel {
namespace framework {

// The connection pointer is swapped under `mutex` so that the RPC manager may read it from any thread; the
// host name belongs to the model (task hold).
struct Messenger::Impl {
  std::string hostname;
  mutable std::mutex mutex;
  RpcLink link;
  std::string endpoint;  // last endpoint connected or tried, "address:port"
  std::string connectError;
};

Messenger::Messenger() : m_impl(new Impl) {}

Messenger::~Messenger() {
  Disconnect();
  // Existing is used so that destroying a messenger does not start the RPC core and its threads.
  if (CRpcCore* core = CRpcCore::Existing()) core->ForgetMessenger(this);
}

void Messenger::SetHostname(const std::string& host) { m_impl->hostname = host; }

const std::string& Messenger::GetHostname() const { return m_impl->hostname; }

int Messenger::Connect(const std::string& host, uint16_t port, uint32_t timeoutSec) {
  CRpcCore& core = CRpcCore::Get();
  // A refusal keeps its reason too, so no earlier reason stands in for it.
  const auto refuse = [&](const std::string& why) {
    BLL_LOG(core.Log(), LogLevel::Error, why);
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->connectError = why;
    return RPC_BAD_REQUEST;
  };
  std::string targetHost;
  uint16_t targetPort = port;
  bool hasPort = false;
  const std::string central = VantorEndpoint();
  if (!central.empty()) {
    // One Device Vantor for every device; the device's own address still travels in the requests.
    if (!SplitHostPort(central, targetHost, targetPort, hasPort) || !hasPort)
      return refuse(std::string("system configuration ") + kVantorEndpointKey + " '" + central +
                    "' is not host:port");
  } else {
    if (!SplitHostPort(host, targetHost, targetPort, hasPort))
      return refuse("cannot connect to '" + host + "': not a host or host:port");
    if (!hasPort) targetPort = port != 0 ? port : VantorPort();
  }

  Disconnect();
  m_impl->hostname = host;
  const std::string target = JoinHostPort(targetHost, targetPort);
  {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->endpoint = target;
  }
  std::string error;
  bool remembered = false;
  RpcLink link =
      core.Connect(this, host, targetHost, targetPort, timeoutSec, !central.empty(), error, remembered);
  if (!link.connection) {
    // An endpoint already known to be unreachable was said to be so when it was found.
    BLL_LOG(core.Log(), remembered ? LogLevel::Debug : LogLevel::Warn,
            "connect to " << host << " (" << target << ") " << (remembered ? "not tried" : "failed") << ": "
                          << error);
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->connectError = error;
    return RPC_NOT_CONNECTED;
  }
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  m_impl->connectError.clear();
  m_impl->endpoint = link.connection->Peer();
  m_impl->link = std::move(link);
  return 0;
}

bool Messenger::IsConnected() const {
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  return m_impl->link.connection && m_impl->link.connection->IsOpen();
}

std::string Messenger::LastConnectionError() const {
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  return m_impl->connectError;
}

void Messenger::NoteConnectionLost(const std::string& reason) {
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  m_impl->connectError = reason;
}

void Messenger::Disconnect() {
  RpcLink link;
  {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    std::swap(link, m_impl->link);
  }
  if (link.connection) CRpcCore::Get().Disconnect(link, "disconnected by the host");
}

std::string Messenger::ToMessengerString() const {
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  if (m_impl->endpoint.empty()) return m_impl->hostname;
  return m_impl->hostname + " (" + m_impl->endpoint + ")";
}

RpcLink Messenger::GetLink() const {
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  return m_impl->link;
}

}  // namespace framework
}  // namespace kel
