/*
 * Settles where the file servers are found and where they listen, and turns the transfers they
 * made into report entries and terminal lines. Both set-up functions work by changing this
 * process's environment, so they must run before the servers are started and while no other thread
 * reads it. The listen settings are checked as a pair, completed with free ports, and written back
 * as full host:port texts that match the returned address.
 */
#include "FileServers.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "InputError.h"

namespace edc_host {
namespace {

// The port of a port text, or 0.
uint16_t PortOf(const std::string& text) {
  // At most five digits reach stoul, so it can neither throw nor overflow; a sign or a space gives
  // 0. "70000" gets through here and fails the range check below.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const unsigned long port = std::stoul(text);
  return port > 0 && port < 65536 ? static_cast<uint16_t>(port) : 0;
}

bool IsLoopback(const std::string& host) {
  in_addr address{};
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

// A user's listen setting, "PORT" or "LOOPBACK-ADDRESS:PORT"; the embedded Device Vantor's device is on
// this host, so nobody else is to reach the servers.
struct ListenSetting {
  std::string host;  // empty when the user gave only a port
  uint16_t port = 0;  // 0 when the user gave nothing
};

ListenSetting UserListenSetting(const char* variable) {
  const char* given = std::getenv(variable);
  ListenSetting setting;
  if (given == nullptr || *given == '\0') return setting;
  const std::string text = given;
  const std::size_t colon = text.rfind(':');
  if (colon != std::string::npos) setting.host = text.substr(0, colon);
  setting.port = PortOf(colon == std::string::npos ? text : text.substr(colon + 1));
  // A given port of 0 or an unreadable one throws here, so port 0 in the result means unset.
  // ":2121" throws too, since its empty host is no loopback address.
  if (setting.port == 0 || (colon != std::string::npos && !IsLoopback(setting.host)))
    throw InputError(std::string(variable) + "=\"" + text + "\": with the embedded Device Vantor the file " +
                     "servers listen on loopback only; give PORT or 127.0.0.1:PORT, or leave it unset for a " +
                     "free port");
  return setting;
}

}  // namespace

void PutOwnFolderFirstOnPath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  const char* path = std::getenv("PATH");
  // With PATH unset or empty no colon is added, because an empty PATH entry would mean the current
  // directory.
  const std::string folder = self.parent_path().string();
  ::setenv("PATH", (folder + (path != nullptr && *path ? ":" + std::string(path) : "")).c_str(), 1);
}

vantor_sim::FileServerAddress ChooseLoopbackFileServers() {
  const ListenSetting ftp = UserListenSetting("EDC_FTP_LISTEN");
  const ListenSetting tftp = UserListenSetting("EDC_TFTP_LISTEN");
  if (!ftp.host.empty() && !tftp.host.empty() && ftp.host != tftp.host)
    throw InputError("EDC_FTP_LISTEN and EDC_TFTP_LISTEN name two addresses (" + ftp.host + ", " + tftp.host +
                     "); the device reaches both servers at one");
  vantor_sim::FileServerAddress address;
  address.host = !ftp.host.empty() ? ftp.host : !tftp.host.empty() ? tftp.host : "127.0.0.1";
  address.ftpPort = ftp.port != 0 ? ftp.port : vantor_sim::freeLoopbackPort(false);
  address.tftpPort = tftp.port != 0 ? tftp.port : vantor_sim::freeLoopbackPort(true);
  ::setenv("EDC_FTP_LISTEN", (address.host + ":" + std::to_string(address.ftpPort)).c_str(), 1);
  ::setenv("EDC_TFTP_LISTEN", (address.host + ":" + std::to_string(address.tftpPort)).c_str(), 1);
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
