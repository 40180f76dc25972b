/*
 * Prepares the environment that file server processes inherit and formats the transfers they made.
 * A listen variable with a usable port is kept as given; otherwise a free port is chosen and
 * written back to the variable, so that the servers and the returned address agree on it. Both
 * setup functions change the process environment, so they must run before other threads read it.
 */
#include "FileServers.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace edc_host {
namespace {

// The port of a "host:port" text, or 0.
uint16_t PortOf(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return 0;
  try {
    const unsigned long port = std::stoul(text.substr(colon + 1));
    return port > 0 && port < 65536 ? static_cast<uint16_t>(port) : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// The listen setting of one server: the user's, else a free loopback port of that kind.
uint16_t ListenSetting(const char* variable, bool udp, std::string& host) {
  const char* given = std::getenv(variable);
  if (given != nullptr && PortOf(given) != 0) {
    const std::string text = given;
    const std::string h = text.substr(0, text.rfind(':'));
    if (h != "0.0.0.0" && !h.empty()) host = h;
    return PortOf(text);
  }
  const uint16_t port = vantor_sim::freeLoopbackPort(udp);
  ::setenv(variable, ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
  return port;
}

}  // namespace

void PutOwnFolderFirstOnPath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without the link's target PATH stays as it was. An empty PATH gets the folder alone, because a
  // trailing colon would add the current directory to the search.
  if (ec) return;
  const char* path = std::getenv("PATH");
  const std::string folder = self.parent_path().string();
  ::setenv("PATH", (folder + (path != nullptr && *path ? ":" + std::string(path) : "")).c_str(), 1);
}

vantor_sim::FileServerAddress ChooseLoopbackFileServers() {
  vantor_sim::FileServerAddress address;
  address.host = "127.0.0.1";
  std::string ftpHost = address.host, tftpHost = address.host;
  address.ftpPort = ListenSetting("EDC_FTP_LISTEN", false, ftpHost);
  address.tftpPort = ListenSetting("EDC_TFTP_LISTEN", true, tftpHost);
  // One address serves both; a user who gave both on another host keeps it.
  if (ftpHost == tftpHost) address.host = ftpHost;
  return address;
}

nlohmann::ordered_json TransfersToJson(const std::vector<vantor_sim::TransferRecord>& transfers) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& t : transfers) out.push_back(vantor_sim::toJson(t));
  return out;
}

std::vector<std::string> TransferLines(const std::vector<vantor_sim::TransferRecord>& transfers) {
  std::vector<std::string> lines;
  for (const auto& t : transfers) {
    const std::string what =
        (t.direction == "upload" ? "device stored " : "device fetched ") + t.file + " over " + t.protocol;
    lines.push_back(t.ok ? what + ": " + std::to_string(t.size) + " bytes, sha256 " + t.sha256
                         : what + " failed: " + t.error);
  }
  return lines;
}

}  // namespace edc_host
