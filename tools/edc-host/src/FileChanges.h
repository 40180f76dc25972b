#pragma once
// What a step did to the files of the run's data folder: a snapshot before and after, compared. The
// library commands write mapping files, test-case copies and session profiles there. Plain values; the
// snapshot reads the folder from the calling thread.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace edc_host {

struct FileChange {
  std::string path;    // below the folder, "/"-separated
  std::string change;  // "added", "written" or "removed"
};

class FileSnapshot {
 public:
  // Every regular file below `root` (none when it is missing or unreadable).
  static FileSnapshot Take(const std::string& root);

  // The files added, written (content, size or time changed) or removed since `before`, by path.
  std::vector<FileChange> ChangesSince(const FileSnapshot& before) const;

 private:
  struct Entry {
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    std::size_t contentHash = 0;
    bool operator==(const Entry& o) const {
      return size == o.size && mtimeNs == o.mtimeNs && contentHash == o.contentHash;
    }
  };
  std::map<std::string, Entry> m_files;
};

// "    added PATH" per change, for the step's console lines.
std::vector<std::string> FormatFileChanges(const std::vector<FileChange>& changes);

}  // namespace edc_host
