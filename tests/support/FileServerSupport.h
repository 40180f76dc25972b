#pragma once
// What the tests that start the file servers share: the project's bin folder first on PATH (where the build
// puts ftpSrv.exe and tftpSrv.exe), free loopback ports for both servers, a fetch or store over loopback,
// and a look at which processes still run a workspace. Suites name these tests FileServer* so that CMake runs
// them one at a time (the servers' stop blocks have fixed names on the machine).
#include <dirent.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "vantor_sim/FileTransfer.h"

namespace edc_test_support {

// Sets an environment variable for the scope and restores what it was.
class ScopedEnvVar {
 public:
  ScopedEnvVar(const std::string& name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name.c_str())) m_old = old;
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~ScopedEnvVar() {
    if (m_old)
      ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
      ::unsetenv(m_name.c_str());
  }
  ScopedEnvVar(const ScopedEnvVar&) = delete;
  ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

inline std::string ProjectBinFolder() { return std::string(EDC_BINARY_DIR) + "/bin"; }

// A port the system hands out for 127.0.0.1 and a socket type (SOCK_STREAM, SOCK_DGRAM).
inline uint16_t FreeLoopbackPort(int type) { return vantor_sim::freeLoopbackPort(type == SOCK_DGRAM); }

// The environment the servers need for a test: bin first on PATH, loopback listen addresses.
class FileServerEnvironment {
 public:
  FileServerEnvironment()
      : address{"127.0.0.1", FreeLoopbackPort(SOCK_DGRAM), FreeLoopbackPort(SOCK_STREAM)},
        m_path("PATH", ProjectBinFolder() + ":/usr/bin:/bin:/usr/sbin:/sbin"),
        m_tftp("EDC_TFTP_LISTEN", "127.0.0.1:" + std::to_string(address.tftpPort)),
        m_ftp("EDC_FTP_LISTEN", "127.0.0.1:" + std::to_string(address.ftpPort)) {}

  const vantor_sim::FileServerAddress address;

 private:
  ScopedEnvVar m_path, m_tftp, m_ftp;
};

// Fetches (or with `content`, stores) `file` from the loopback server of `protocol`.
inline vantor_sim::TransferRecord Transfer(const vantor_sim::FileServerAddress& at,
                                           const std::string& protocol, const std::string& file,
                                           std::string* fetched,
                                           const std::optional<std::string>& content = std::nullopt) {
  vantor_sim::TransferJob job;
  job.protocol = protocol;
  job.host = at.host;
  job.port = protocol == "ftp" ? at.ftpPort : at.tftpPort;
  job.file = file;
  job.upload = content.has_value();
  if (content) job.content = *content;
  job.timeoutSec = 5;
  static const std::atomic<bool> never{false};
  return vantor_sim::runTransfer(job, never, fetched);
}

// Retries a fetch until the server answers, for at most `within`.
inline vantor_sim::TransferRecord FetchOnceServing(
    const vantor_sim::FileServerAddress& at, const std::string& protocol, const std::string& file,
    std::string* fetched, std::chrono::milliseconds within = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    vantor_sim::TransferRecord r = Transfer(at, protocol, file, fetched);
    if (r.ok || std::chrono::steady_clock::now() >= deadline) return r;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Processes other than this one whose command line mentions `part` (a workspace path, say).
inline int ProcessesMentioning(const std::string& part) {
  int count = 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return -1;
  const std::string self = std::to_string(::getpid());
  while (dirent* e = ::readdir(proc)) {
    const std::string pid = e->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    std::string cmdline = ReadWholeFile("/proc/" + pid + "/cmdline");
    for (char& c : cmdline)
      if (c == '\0') c = ' ';
    if (cmdline.find(part) != std::string::npos) ++count;
  }
  ::closedir(proc);
  return count;
}

// The value in the named stop block, or nothing when there is none.
inline std::optional<int32_t> StopBlockValue(const std::string& name) {
  std::ifstream in("/dev/shm/" + name, std::ios::binary);
  int32_t value = 0;
  if (!in.read(reinterpret_cast<char*>(&value), sizeof value)) return std::nullopt;
  return value;
}

}  // namespace edc_test_support
