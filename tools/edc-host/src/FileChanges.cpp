/*
 * Records size, modification time and, for smaller files, a content hash of the regular files
 * below a folder, keyed by relative path. ChangesSince walks two such records side by side and
 * yields their differences in path order, which FormatFileChanges turns into indented lines.
 */
#include "FileChanges.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace edc_host {

namespace fs = std::filesystem;

namespace {

// Large files are told apart by size and time alone, so that a step's snapshot stays cheap.
constexpr uint64_t kHashedSizeLimit = 1 << 20;

std::size_t HashContent(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return std::hash<std::string>()(content);
}

}  // namespace

FileSnapshot FileSnapshot::Take(const std::string& root) {
  FileSnapshot snapshot;
  std::error_code ec;
  if (root.empty() || !fs::is_directory(root, ec)) return snapshot;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    // Each entry has its own error code, so a file that vanishes during the walk does not set the
    // loop's `ec` and end it.
    std::error_code entryError;
    if (!it->is_regular_file(entryError)) continue;
    Entry entry;
    entry.size = it->file_size(entryError);
    entry.mtimeNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        it->last_write_time(entryError).time_since_epoch())
                        .count();
    if (entryError) continue;
    // A file of exactly 1048576 bytes is still hashed; above that contentHash stays 0.
    if (entry.size <= kHashedSizeLimit) entry.contentHash = HashContent(it->path());
    snapshot.m_files[it->path().lexically_relative(root).generic_string()] = entry;
  }
  return snapshot;
}

std::vector<FileChange> FileSnapshot::ChangesSince(const FileSnapshot& before) const {
  std::vector<FileChange> changes;
  auto now = m_files.begin();
  auto then = before.m_files.begin();
  // Both maps are sorted by path, so one merge pass is enough: with a and b before and b and c
  // now, a is removed, b is compared and c is added.
  while (now != m_files.end() || then != before.m_files.end()) {
    if (then == before.m_files.end() || (now != m_files.end() && now->first < then->first)) {
      changes.push_back({now->first, "added"});
      ++now;
    } else if (now == m_files.end() || then->first < now->first) {
      changes.push_back({then->first, "removed"});
      ++then;
    } else {
      if (!(now->second == then->second)) changes.push_back({now->first, "written"});
      ++now;
      ++then;
    }
  }
  return changes;
}

std::vector<std::string> FormatFileChanges(const std::vector<FileChange>& changes) {
  std::vector<std::string> lines;
  for (const FileChange& c : changes) lines.push_back("    " + c.change + " " + c.path);
  return lines;
}

}  // namespace edc_host
