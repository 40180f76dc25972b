#pragma once
// What a step did to the files of the run's data folder. The library commands write mapping files,
// test-case copies and session profiles there. A file's state is its size, time and, up to 1 MiB, a hash of
// its content; a step wrote a file when that state changed. Plain values; everything runs on the calling
// thread.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace edc_host {

struct FileChange {
  std::string path;    // below the folder, "/"-separated
  std::string change;  // "added", "written" or "removed"
};

class FileSnapshot {
 public:
  struct Entry {
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    std::size_t contentHash = 0;
    bool operator==(const Entry& o) const {
      return size == o.size && mtimeNs == o.mtimeNs && contentHash == o.contentHash;
    }
  };

  // Every regular file below `root` (none when it is missing or unreadable).
  static FileSnapshot Take(const std::string& root);

  // The files added, written (content, size or time changed) or removed since `before`, by path.
  std::vector<FileChange> ChangesSince(const FileSnapshot& before) const;

 private:
  friend class FileChangeTracker;
  std::map<std::string, Entry> m_files;
};

// Follows the data folder through a run, so that a step costs what it changed rather than what the folder
// holds: one walk when it is made, then inotify on every folder of the tree (new folders are watched as they
// appear), and at each step's end only the files named by events are looked at again, together with the
// links (symbolic, or a file with several names), whose changes may come by another path. An overflowing
// event queue, or a folder tree inotify cannot follow (no inotify, no watch left, a network file system),
// costs a walk instead, so nothing is missed: the changes are those FileSnapshot lists for the same moments.
class FileChangeTracker {
 public:
  explicit FileChangeTracker(std::string root);
  ~FileChangeTracker();
  FileChangeTracker(const FileChangeTracker&) = delete;
  FileChangeTracker& operator=(const FileChangeTracker&) = delete;

  const std::string& Root() const { return m_root; }
  // A step begins: what changed since the last step's end is taken in, not reported.
  void StepBegins();
  // The files added, written or removed since StepBegins, by path.
  std::vector<FileChange> StepEnds();
  // False while every step walks the folder (inotify could not follow it).
  bool Watching() const { return m_fd >= 0; }

 private:
  using Entry = FileSnapshot::Entry;
  std::vector<FileChange> Settle();
  // Takes in the queued events (an overflow sets m_lost).
  void ReadEvents();
  void OnEvent(int wd, uint32_t mask, const std::string& name);
  // Watches `dir` (relative, "" for the root) and every folder below it and notes every file there; false
  // when a watch could not be added.
  bool WatchTree(const std::string& dir);
  void Forget(const std::string& dir);  // the watches of `dir` and below
  // Watches the whole tree anew and takes in every file it holds (no watch: as a walk sees it).
  void Walk();
  // Walks again: the changes against what was known.
  std::vector<FileChange> Rescan();
  void StopWatching();
  void Note(const std::string& path) { m_dirty.insert(path); }
  void NoteBelow(const std::string& dir);  // every known file below `dir`
  // The file's state now, or false when it is no regular file (a link is followed).
  bool Look(const std::string& path, Entry& entry);
  std::string Full(const std::string& path) const { return m_root + "/" + path; }

  std::string m_root;
  int m_fd = -1;
  uint64_t m_rootDev = 0;
  uint64_t m_rootIno = 0;
  std::map<std::string, Entry> m_files;            // as of the last settle
  std::unordered_map<int, std::string> m_dirs;     // watch -> folder ("" the root)
  std::unordered_map<std::string, int> m_watched;  // folder -> its watch
  std::set<std::string> m_dirty;                   // paths named by events since the last settle
  std::set<std::string> m_links;                   // looked at at every settle
  bool m_lost = false;                             // events were lost: the next settle walks
};

// "    added PATH" per change, for the step's console lines.
std::vector<std::string> FormatFileChanges(const std::vector<FileChange>& changes);

}  // namespace edc_host
