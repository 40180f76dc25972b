#include "FileChanges.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace edc_host {

namespace fs = std::filesystem;

namespace {

// Large files are told apart by size and time alone, so that looking at one stays cheap.
constexpr uint64_t kHashedSizeLimit = 1 << 20;

std::size_t HashContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return std::hash<std::string>()(content);
}

// The state of the regular file at `path` (a link is followed); false for anything else.
bool LookAt(const std::string& path, FileSnapshot::Entry& entry) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  entry.size = static_cast<uint64_t>(st.st_size);
  entry.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  entry.contentHash = entry.size <= kHashedSizeLimit ? HashContent(path) : 0;
  return true;
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}

// Changes that another machine makes there reach no inotify watch of ours.
bool NetworkFileSystem(const std::string& path) {
  struct statfs st {};
  if (::statfs(path.c_str(), &st) != 0) return false;
  switch (static_cast<unsigned long>(st.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x65735546:  // FUSE
    case 0x00C36400:  // Ceph
    case 0x01021997:  // 9P
    case 0x5346414F:  // AFS
    case 0x73757245:  // Coda
      return true;
    default:
      return false;
  }
}

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                                IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

FileSnapshot FileSnapshot::Take(const std::string& root) {
  FileSnapshot snapshot;
  std::error_code ec;
  if (root.empty() || !fs::is_directory(root, ec)) return snapshot;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    Entry entry;
    if (LookAt(it->path().string(), entry))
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

FileChangeTracker::FileChangeTracker(std::string root) : m_root(std::move(root)) {
  std::error_code ec;
  // Nothing to follow: a folder that appears later is walked at every step.
  if (m_root.empty() || !fs::is_directory(m_root, ec)) {
    m_files = FileSnapshot::Take(m_root).m_files;
    return;
  }
  Walk();
}

FileChangeTracker::~FileChangeTracker() {
  if (m_fd >= 0) ::close(m_fd);
}

void FileChangeTracker::StopWatching() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_dirs.clear();
  m_watched.clear();
  m_dirty.clear();
  m_links.clear();
  m_files = FileSnapshot::Take(m_root).m_files;
}

void FileChangeTracker::StepBegins() { Settle(); }

std::vector<FileChange> FileChangeTracker::StepEnds() { return Settle(); }

std::vector<FileChange> FileChangeTracker::Settle() {
  if (m_fd < 0) {
    FileSnapshot now = FileSnapshot::Take(m_root);
    FileSnapshot before;
    before.m_files = std::move(m_files);
    std::vector<FileChange> changes = now.ChangesSince(before);
    m_files = std::move(now.m_files);
    return changes;
  }
  ReadEvents();
  // A root that was replaced (a link that now leads elsewhere) is another tree.
  struct stat st {};
  if (::stat(m_root.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_dev) != m_rootDev ||
      static_cast<uint64_t>(st.st_ino) != m_rootIno)
    m_lost = true;
  if (m_lost) return Rescan();

  std::set<std::string> candidates = std::move(m_dirty);
  m_dirty.clear();
  candidates.insert(m_links.begin(), m_links.end());
  std::vector<FileChange> changes;
  for (const std::string& path : candidates) {
    Entry entry;
    const bool now = Look(path, entry);
    auto it = m_files.find(path);
    if (now && it == m_files.end()) {
      m_files.emplace(path, entry);
      changes.push_back({path, "added"});
    } else if (!now && it != m_files.end()) {
      m_files.erase(it);
      changes.push_back({path, "removed"});
    } else if (now && !(it->second == entry)) {
      it->second = entry;
      changes.push_back({path, "written"});
    }
  }
  return changes;  // in path order, as the candidates are
}

bool FileChangeTracker::Look(const std::string& path, Entry& entry) {
  // A walk reaches a file only through folders, never through a link to one: those are the watched ones.
  const std::size_t slash = path.rfind('/');
  if (!m_watched.count(slash == std::string::npos ? std::string() : path.substr(0, slash))) {
    m_links.erase(path);
    return false;
  }
  const std::string full = Full(path);
  struct stat st {};
  // Through a link, or through another name of the same file, a change comes without an event here.
  if (::lstat(full.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1)))
    m_links.insert(path);
  else
    m_links.erase(path);
  return LookAt(full, entry);
}

void FileChangeTracker::ReadEvents() {
  alignas(struct inotify_event) char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(m_fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EAGAIN: all read
    for (ssize_t at = 0; at < n;) {
      const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
      if (ev->mask & IN_Q_OVERFLOW) {
        m_lost = true;
        continue;
      }
      OnEvent(ev->wd, ev->mask, ev->len ? std::string(ev->name) : std::string());
    }
  }
}

void FileChangeTracker::OnEvent(int wd, uint32_t mask, const std::string& name) {
  const auto it = m_dirs.find(wd);
  if (it == m_dirs.end()) return;  // a watch given up
  const std::string dir = it->second;
  if (mask & (IN_IGNORED | IN_UNMOUNT)) {
    m_dirs.erase(wd);
    if (const auto w = m_watched.find(dir); w != m_watched.end() && w->second == wd) m_watched.erase(w);
    if (dir.empty() || (mask & IN_UNMOUNT)) m_lost = true;
    return;
  }
  // A folder below the root that goes is reported by its parent's watch too.
  if (mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
    if (dir.empty()) m_lost = true;
    return;
  }
  if (name.empty()) return;
  const std::string path = Join(dir, name);
  Note(path);
  if (!(mask & IN_ISDIR)) return;
  if (mask & (IN_DELETE | IN_MOVED_FROM)) {
    NoteBelow(path);
    Forget(path);
  }
  // A new folder, one moved in, or one that may have become readable: its files may be there already.
  if ((mask & (IN_CREATE | IN_MOVED_TO | IN_ATTRIB)) && !WatchTree(path)) m_lost = true;
}

void FileChangeTracker::NoteBelow(const std::string& dir) {
  const std::string prefix = dir + "/";
  for (auto it = m_files.lower_bound(prefix);
       it != m_files.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
    m_dirty.insert(it->first);
}

void FileChangeTracker::Forget(const std::string& dir) {
  const std::string prefix = dir + "/";
  for (auto it = m_dirs.begin(); it != m_dirs.end();) {
    if (it->second == dir || it->second.compare(0, prefix.size(), prefix) == 0) {
      ::inotify_rm_watch(m_fd, it->first);
      m_watched.erase(it->second);
      it = m_dirs.erase(it);
    } else {
      ++it;
    }
  }
}

bool FileChangeTracker::WatchTree(const std::string& dir) {
  const std::string full = dir.empty() ? m_root : Full(dir);
  if (NetworkFileSystem(full)) return false;
  // The watch comes first: what changes after the listing below is then an event.
  const int wd = ::inotify_add_watch(m_fd, full.c_str(), kWatchMask | (dir.empty() ? 0u : IN_DONT_FOLLOW));
  if (wd < 0) {
    // Gone again, no folder (any more), or not ours to read: a walk would not list it either.
    if (!dir.empty() && (errno == ENOENT || errno == ENOTDIR || errno == EACCES)) {
      Forget(dir);
      return true;
    }
    return false;  // out of watches
  }
  m_dirs[wd] = dir;
  m_watched[dir] = wd;
  if (dir.empty()) {
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0) return false;
    m_rootDev = static_cast<uint64_t>(st.st_dev);
    m_rootIno = static_cast<uint64_t>(st.st_ino);
  }
  DIR* d = ::opendir(full.c_str());
  if (!d) return true;  // as a walk skips a folder it may not read
  std::vector<std::string> folders;
  while (const struct dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = Join(dir, name);
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::lstat(Full(path).c_str(), &st) != 0) continue;
      type = S_ISDIR(st.st_mode)   ? DT_DIR
             : S_ISLNK(st.st_mode) ? DT_LNK
             : S_ISREG(st.st_mode) ? DT_REG
                                   : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      folders.push_back(path);
    } else if (type == DT_REG || type == DT_LNK) {
      Note(path);
    }
  }
  ::closedir(d);
  for (const std::string& folder : folders)
    if (!WatchTree(folder)) return false;
  return true;
}

void FileChangeTracker::Walk() {
  if (m_fd >= 0) ::close(m_fd);
  m_dirs.clear();
  m_watched.clear();
  m_dirty.clear();
  m_links.clear();
  m_files.clear();
  m_lost = false;
  m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_fd < 0 || !WatchTree("")) {
    StopWatching();
    return;
  }
  for (const std::string& path : m_dirty) {
    Entry entry;
    if (Look(path, entry)) m_files.emplace(path, entry);
  }
  m_dirty.clear();
}

std::vector<FileChange> FileChangeTracker::Rescan() {
  FileSnapshot before;
  before.m_files = std::move(m_files);
  Walk();
  FileSnapshot now;
  now.m_files = m_files;
  return now.ChangesSince(before);
}

std::vector<std::string> FormatFileChanges(const std::vector<FileChange>& changes) {
  std::vector<std::string> lines;
  for (const FileChange& c : changes) lines.push_back("    " + c.change + " " + c.path);
  return lines;
}

}  // namespace edc_host
