#pragma once
// A messenger is the host's end of a connection to a Device Vantor. CRpcManager sends through it and routes
// its replies and notifications. Messengers that reach the Device Vantor of every device (system
// configuration "DeviceConfigurator.vantorEndpoint") share one connection to it; a messenger given an
// address of its own has a connection of its own. Connect and Disconnect run on the host's threads;
// IsConnected may be asked from any thread.
#include <cstdint>
#include <memory>
#include <string>

namespace kel {
namespace framework {

struct RpcLink;

class Messenger {
 public:
  Messenger();
  virtual ~Messenger();
  Messenger(const Messenger&) = delete;
  Messenger& operator=(const Messenger&) = delete;

  void SetHostname(const std::string& host);
  const std::string& GetHostname() const;

  // Opens the connection to the Device Vantor serving `host` (see CRpcManager for how the endpoint is
  // chosen). `port` 0 takes the configured port; blocks at most `timeoutSec` seconds with the task hold
  // released. Returns 0 on success.
  int Connect(const std::string& host, uint16_t port, uint32_t timeoutSec);
  bool IsConnected() const;
  // Why there is no connection: the last Connect's failure ("the Device Vantor at 127.0.0.1:51000 is not
  // reachable: Connection refused", "cannot connect to the Device Vantor at ...: cannot open a socket: Too
  // many open files ...") or how the last connection was lost; empty after a successful Connect. An
  // endpoint found unreachable fails every Connect at once with the same text for a few seconds
  // ("DeviceConfigurator.vantorRetryAfterSec", 5 by default).
  std::string LastConnectionError() const;
  // For the RPC core, when this messenger's connection closes.
  void NoteConnectionLost(const std::string& reason);
  // Ends this messenger's use of its connection; its outstanding requests are answered. A shared connection
  // stays open for the other messengers on it.
  void Disconnect();

  // Readable identity for log lines: host name and endpoint.
  std::string ToMessengerString() const;

  // The connection and this messenger's link on it (empty when not connected); for the RPC manager.
  RpcLink GetLink() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace framework
}  // namespace kel
