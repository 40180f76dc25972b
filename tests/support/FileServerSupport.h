#pragma once
// What the tests that start the file servers share: free loopback ports, a fetch or store over loopback, a
// look at which processes still run a workspace, and the stop blocks' values. Each test looks only at what
// is its own (its temporary workspace, its process's blocks), so suites of two checkouts may run at once.
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "support/TempDir.h"
#include "support/Wait.h"
#include "vantor_sim/FileTransfer.h"

namespace edc_test_support {

inline std::string ProjectBinFolder() { return std::string(EDC_BINARY_DIR) + "/bin"; }

// A port the system hands out for 127.0.0.1 and a socket type (SOCK_STREAM, SOCK_DGRAM).
inline uint16_t FreeLoopbackPort(int type) { return vantor_sim::freeLoopbackPort(type == SOCK_DGRAM); }

// Fetches (or with `content`, stores) `file` from the loopback server of `protocol`.
inline vantor_sim::TransferRecord Transfer(const vantor_sim::FileServerAddress& at,
                                           const std::string& protocol, const std::string& file,
                                           std::string* fetched,
                                           const std::optional<std::string>& content = std::nullopt) {
  vantor_sim::TransferJob job;
  job.protocol = protocol;
  job.host = at.host;
  job.port = at.portFor(protocol);
  job.file = file;
  job.upload = content.has_value();
  if (content) job.content = *content;
  job.timeoutSec = 5;
  static const std::atomic<bool> never{false};
  return vantor_sim::runTransfer(job, never, fetched);
}

// Retries a fetch until the server answers, for at most the wait limit.
inline vantor_sim::TransferRecord FetchOnceServing(const vantor_sim::FileServerAddress& at,
                                                   const std::string& protocol, const std::string& file,
                                                   std::string* fetched) {
  vantor_sim::TransferRecord r;
  WaitUntil([&] { return (r = Transfer(at, protocol, file, fetched)).ok; });
  return r;
}

// Processes other than this one whose command line mentions `part`. The part is the test's own (its
// temporary workspace, say), so a server that outlived its parent and went to init is still seen.
inline int ProcessesMentioning(const std::string& part) {
  int count = 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return -1;
  const std::string self = std::to_string(::getpid());
  while (dirent* e = ::readdir(proc)) {
    const std::string pid = e->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    std::string cmdline = ReadFile("/proc/" + pid + "/cmdline");
    for (char& c : cmdline)
      if (c == '\0') c = ' ';
    if (cmdline.find(part) != std::string::npos) ++count;
  }
  ::closedir(proc);
  return count;
}

// Waits (bounded) until no process mentions `part`: a terminated program may take a moment to go on a
// loaded machine. True when none is left.
inline bool NoProcessLeftMentioning(const std::string& part) {
  return WaitUntil([&] { return ProcessesMentioning(part) == 0; });
}

// Every regular file below `folder` by its path relative to it, with its content: a tree to compare byte
// for byte.
inline std::map<std::string, std::string> TreeContents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[std::filesystem::relative(e.path(), folder).string()] = ReadFile(e.path());
  return files;
}

// The stop block of the prefix that process `pid` makes (this test process by default).
inline std::string StopBlockName(const std::string& prefix, pid_t pid = ::getpid()) {
  return prefix + "-" + std::to_string(pid);
}

// The value in the named stop block, or nothing when there is none.
inline std::optional<int32_t> StopBlockValue(const std::string& name) {
  std::ifstream in("/dev/shm/" + name, std::ios::binary);
  int32_t value = 0;
  if (!in.read(reinterpret_cast<char*>(&value), sizeof value)) return std::nullopt;
  return value;
}

}  // namespace edc_test_support
