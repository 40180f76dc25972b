#pragma once
// The simulated device's side of "Dut_1.LoadConfig" and "Dut_1.WriteConfig": where it reaches the host's
// file servers, what it moved, and the libcurl transfer itself (tftp:// and ftp://). runTransfer blocks for
// the transfer's time, so the server calls it off its I/O thread; several may run at once.
#include <atomic>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace vantor_sim {

// Where the device reaches the host's TFTP and FTP servers. An empty host means the request's IpAddr.
struct FileServerAddress {
  std::string host;
  uint16_t tftpPort = 69;
  uint16_t ftpPort = 21;

  // The port of the server a transfer of `protocol` ("ftp", else TFTP) goes to.
  uint16_t portFor(const std::string& protocol) const { return protocol == "ftp" ? ftpPort : tftpPort; }
};

// One file the device fetched (LoadConfig, "download") or stored (WriteConfig, "upload").
struct TransferRecord {
  uint64_t connection = 0;
  uint32_t sessionId = 0;
  std::string request;    // "Dut_1.LoadConfig" or "Dut_1.WriteConfig"
  std::string direction;  // "download" or "upload"
  std::string protocol;   // "tftp" or "ftp"
  std::string url;
  std::string file;    // SourceFileName or FileNameToSave
  uint64_t size = 0;   // bytes moved
  std::string sha256;  // of the bytes moved, lower-case hex
  bool ok = false;
  std::string error;  // why it failed
};

// The record as the recording and reports show it.
nlohmann::ordered_json toJson(const TransferRecord& transfer);

struct TransferJob {
  bool upload = false;
  std::string protocol = "tftp";  // or "ftp"
  std::string host;
  uint16_t port = 0;
  std::string file;     // path relative to what the server serves
  std::string content;  // what an upload stores
  uint32_t timeoutSec = 30;
};

// The outcome as a record (connection, session and request left for the caller) and, for a download, the
// bytes fetched. Gives up early once `abort` turns true.
TransferRecord runTransfer(const TransferJob& job, const std::atomic<bool>& abort, std::string* fetched);

// job.protocol + "://host:port/" + the file's path, each segment escaped.
std::string transferUrl(const TransferJob& job);

// A port the system hands out on 127.0.0.1 for a TCP (FTP) or UDP (TFTP) server, released again at once.
// Throws std::runtime_error when there is none.
uint16_t freeLoopbackPort(bool udp);

// Lower-case hex SHA-256 of `bytes`.
std::string sha256Hex(const std::string& bytes);

}  // namespace vantor_sim
