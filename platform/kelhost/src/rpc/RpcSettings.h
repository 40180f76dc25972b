#pragma once
// System-configuration keys of the RPC manager and messengers, read on each use so a change takes effect at
// the next connect or wait.
#include <cstdint>
#include <string>

namespace kel {
namespace framework {

constexpr const char* kRpcDefaultTimeoutKey = "DeviceConfigurator.rpcDefaultTimeoutSec";
constexpr const char* kVantorPortKey = "DeviceConfigurator.vantorPort";
constexpr const char* kVantorEndpointKey = "DeviceConfigurator.vantorEndpoint";
constexpr const char* kVantorRetryAfterKey = "DeviceConfigurator.vantorRetryAfterSec";
constexpr uint32_t kDefaultRpcTimeoutSec = 180;
constexpr uint16_t kDefaultVantorPort = 51000;
constexpr uint32_t kDefaultVantorRetryAfterSec = 5;

// A key that is not a positive number falls back to the default (and says so once per bad text).
uint32_t RpcDefaultTimeoutSec();
uint16_t VantorPort();
// How long an endpoint found unreachable is not tried again.
uint32_t VantorRetryAfterSec();
// Empty when unset.
std::string VantorEndpoint();

// Splits "host:port" ("[v6]:port" for IPv6). True with `hasPort` false for a bare host; false for a text
// that names a port but not a valid one (0 or over 65535, or not a number) or has no host.
bool SplitHostPort(const std::string& text, std::string& host, uint16_t& port, bool& hasPort);
// The reverse: "host:port", "[v6]:port" for a host that holds a colon.
std::string JoinHostPort(const std::string& host, uint16_t port);

}  // namespace framework
}  // namespace kel
