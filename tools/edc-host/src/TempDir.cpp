/*
 * Makes uniquely named folders under the system's temporary folder and deletes them again. Each
 * new folder is entered in a process-wide set guarded by a mutex; the destructor takes it out and
 * deletes it, while the exit handler deletes whatever the set still holds. A kept folder leaves
 * the set too, so neither way deletes it.
 */
#include "TempDir.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "kelhost/ProcessExit.h"

namespace edc_host {

namespace fs = std::filesystem;

namespace {

// The folders not yet removed, for the exit handler.
std::mutex g_foldersMutex;
std::set<std::string>& Folders() {
  static auto* folders =
      new std::set<std::string>;  // outlives static destruction, as the handler may run late
  return *folders;
}

void RemoveFolders() {
  std::lock_guard<std::mutex> lock(g_foldersMutex);
  for (const std::string& path : Folders()) {
    // An error code instead of an exception lets the loop go on past a folder that cannot be
    // removed.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  Folders().clear();
}

void Track(const std::string& path, bool tracked) {
  if (tracked) kel::framework::CProcessExit::Register(RemoveFolders);
  std::lock_guard<std::mutex> lock(g_foldersMutex);
  if (tracked)
    Folders().insert(path);
  else
    Folders().erase(path);
}

}  // namespace

TempDir::TempDir(const std::string& prefix) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  // mkdtemp writes the final name over the X's in place, so it needs a writable, null-terminated
  // buffer.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data()))
    throw std::runtime_error("cannot make a temporary folder in " + base.string() + ": " +
                             std::strerror(errno));
  m_path = buf.data();
  Track(m_path, true);
}

TempDir::~TempDir() {
  if (m_keep) return;
  Track(m_path, false);
  std::error_code ec;
  fs::remove_all(m_path, ec);
}

void TempDir::Keep() {
  m_keep = true;
  Track(m_path, false);
}

void CopyTree(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  // Files of the same name in `to` are overwritten; others already there stay.
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) throw std::runtime_error("cannot copy " + from + " to " + to + ": " + ec.message());
}

}  // namespace edc_host
