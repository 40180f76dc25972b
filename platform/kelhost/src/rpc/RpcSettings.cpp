#include "rpc/RpcSettings.h"

#include <cctype>
#include <mutex>
#include <set>

#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/Logger.h"

namespace kel {
namespace framework {

namespace {

bool ParseNumber(const std::string& text, uint64_t max, uint64_t& value) {
  // Ten digits are enough for 4294967295, the largest max used here, and keep v far from 64-bit
  // overflow.
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v == 0 || v > max) return false;
  value = v;
  return true;
}

// Logs a bad setting once per text, not on every connect.
void ReportBadSetting(const char* key, const std::string& text, uint64_t fallback) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  {
    // Guards only the set; the lock is released before logging.
    std::lock_guard<std::mutex> lock(mutex);
    if (!reported.insert(std::string(key) + "=" + text).second) return;
  }
  BLL_LOG(BLLLoggerFactory::GetInstance()->GetLogger("host.rpc"), LogLevel::Error,
          "system configuration " << key << " '" << text << "' is not a valid number; using " << fallback);
}

uint64_t NumberSetting(const char* key, uint64_t max, uint64_t fallback) {
  std::string text;
  // An unset or empty key takes the fallback without a report.
  if (!KelSystemConfiguration::TryGetKey(key, text) || text.empty()) return fallback;
  uint64_t value = 0;
  if (ParseNumber(text, max, value)) return value;
  ReportBadSetting(key, text, fallback);
  return fallback;
}

}  // namespace

uint32_t RpcDefaultTimeoutSec() {
  return static_cast<uint32_t>(NumberSetting(kRpcDefaultTimeoutKey, 0xFFFFFFFFu, kDefaultRpcTimeoutSec));
}

uint16_t VantorPort() {
  return static_cast<uint16_t>(NumberSetting(kVantorPortKey, 65535, kDefaultVantorPort));
}

uint32_t VantorRetryAfterSec() {
  return static_cast<uint32_t>(NumberSetting(kVantorRetryAfterKey, 24u * 3600u, kDefaultVantorRetryAfterSec));
}

std::string VantorEndpoint() { return KelSystemConfiguration::GetKey(kVantorEndpointKey); }

bool SplitHostPort(const std::string& text, std::string& host, uint16_t& port, bool& hasPort) {
  hasPort = false;
  std::string portText;
  if (!text.empty() && text[0] == '[') {
    std::size_t close = text.find(']');
    if (close == std::string::npos) return false;
    host = text.substr(1, close - 1);
    // For "[::1]:51000" close is 4, so the port text starts at index 6; "[::1]:" gives an empty
    // port, which ParseNumber rejects.
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') return false;
      portText = text.substr(close + 2);
      hasPort = true;
    }
  } else {
    std::size_t colon = text.find(':');
    // Exactly one colon separates host and port; "fe80::1" has two, so it stays whole.
    if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
      host = text.substr(0, colon);
      portText = text.substr(colon + 1);
      hasPort = true;
    } else {
      host = text;  // a bare name, or an IPv6 address without a port
    }
  }
  if (host.empty()) return false;
  // port keeps the caller's value here, so read it only when hasPort is true.
  if (!hasPort) return true;
  uint64_t value = 0;
  if (!ParseNumber(portText, 65535, value)) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

std::string JoinHostPort(const std::string& host, uint16_t port) {
  const std::string portText = std::to_string(port);
  if (host.find(':') != std::string::npos) return "[" + host + "]:" + portText;
  return host + ":" + portText;
}

}  // namespace framework
}  // namespace kel
