/*
 * Guards changes to the template library against symbolic links that lead out of it, and answers
 * questions about its files with few system calls. A change goes through LibraryWrite: it checks
 * the path, takes a link at the target away, and puts it back if the write does not finish.
 * LinkCheckScope and LibraryFileCache each work through a static pointer to the current object,
 * which the constructor sets and the destructor resets to the previous one, so nested objects must
 * end in reverse order. With none current, the same questions go to the file system each time.
 */
#include "library/LibraryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "environment/Workspace.h"
#include "frame/Logging.h"
#include "kelhost/Command.h"
#include "kelhost/Exceptions.h"
#include "kelhost/Path.h"
#include "kelhost/ScriptableCreator.h"
#include "library/ExternalDeviceSaveCommandMappingCommand.h"
#include "library/TemplateLibrary.h"

namespace kel {
namespace configurator {

namespace fs = boost::filesystem;

void ReplaceFile(const std::string& from, const std::string& to) {
  // Comes before the removal, so a refused path throws while the target is still untouched. With a
  // link taken away, the copy makes a regular file instead of writing through to the link's
  // target.
  LibraryWrite write(to);
  if (fs::exists(to)) fs::remove(to);
  fs::copy_file(from, to);
  write.Done();
}

bool IsLibraryFileName(const std::string& name) {
  return name == TemplateLibrary::kAliasFile || name == TemplateLibrary::kCommandMapFile;
}

namespace {

// Compares text only, so both paths must be in the same absolute form, and root must not be empty
// because its last character is read. With root "/lib", "/lib/a" is within and "/library" is not;
// the root "/" holds every absolute path.
bool Within(const std::string& path, const std::string& root) {
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          (root.back() == '/' || path[root.size()] == '/'));
}

// Where a link finally leads, every link on the way followed, also one that leads to nothing yet (a write
// would make its target); empty when that cannot be told, as in a loop.
std::string LinkDestination(const std::string& link) {
  fs::path path(link);
  for (int hops = 0; hops < 40; ++hops) {
    boost::system::error_code ec;
    // Resolves the part that exists and keeps the rest as written. A link to nothing yet therefore
    // comes back as a link, and its target is read by hand below.
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) return std::string();
    if (!fs::is_symlink(fs::symlink_status(resolved, ec)) || ec) return resolved.string();
    const fs::path target = fs::read_symlink(resolved, ec);
    if (ec) return std::string();
    // A relative target counts from the folder of the link, not from the working directory.
    path = target.is_absolute() ? target : resolved.parent_path() / target;
  }
  return std::string();
}

}  // namespace

// Gives the reason for a refusal, or empty text when there is none. Paths outside the library and
// the library folder itself are not judged and also give empty text.
std::string LinkOutOfLibrary(const std::string& path) {
  using ::kel::framework::Path;
  const std::string root = Path::GetAbsolutePath(TemplateWorkspacePath());
  const std::string full = Path::GetAbsolutePath(path);
  if (root.empty() || !Within(full, root) || full == root) return std::string();
  // Link destinations come back fully resolved, so they have to be compared with the resolved
  // root; the library may itself be reached through a link.
  const std::string realRoot = LinkCheckScope::RealRoot(root);
  // No library: nothing below it to lead anywhere.
  if (realRoot.empty()) return std::string();
  // Each step down as the file system takes it, so a link inside the library is followed to the next one.
  for (std::size_t end = full.find('/', root.size() + 1);; end = full.find('/', end + 1)) {
    const std::string step = full.substr(0, end);
    struct stat st;
    // What is not there yet is made where the steps before lead.
    if (::lstat(step.c_str(), &st) != 0) break;
    if (S_ISLNK(st.st_mode)) {
      const std::string to = LinkDestination(step);
      // A destination that cannot be told is refused like one outside.
      if (to.empty() || !Within(to, realRoot)) {
        return step + " is a symbolic link leading out of the template library (" +
               (to.empty() ? std::string("where it leads cannot be told") : "to " + to) + ")";
      }
    }
    // Must stop here: end + 1 would wrap round to 0 and start the search over.
    if (end == std::string::npos) break;
  }
  return std::string();
}

namespace {

LinkCheckScope*& CurrentLinkCheck() {
  static LinkCheckScope* current = nullptr;
  return current;
}

}  // namespace

LinkCheckScope::LinkCheckScope() : m_previous(CurrentLinkCheck()) { CurrentLinkCheck() = this; }

LinkCheckScope::~LinkCheckScope() { CurrentLinkCheck() = m_previous; }

// A scope remembers one root, and also the empty answer for a root that cannot be resolved. A
// change to where the root leads is therefore not noticed until the scope ends or another root is
// asked for.
std::string LinkCheckScope::RealRoot(const std::string& root) {
  LinkCheckScope* scope = CurrentLinkCheck();
  if (scope != nullptr && scope->m_known && scope->m_root == root) return scope->m_realRoot;
  boost::system::error_code ec;
  std::string real = fs::canonical(root, ec).string();
  if (ec) real.clear();
  if (scope != nullptr) {
    scope->m_root = root;
    scope->m_realRoot = real;
    scope->m_known = true;
  }
  return real;
}

void RefuseLinkOutOfLibrary(const std::string& path) {
  const std::string refusal = LinkOutOfLibrary(path);
  if (!refusal.empty()) throw ::kel::framework::CCommandErrorException(refusal);
}

LibraryWrite::LibraryWrite(std::string path) : m_path(std::move(path)) {
  RefuseLinkOutOfLibrary(m_path);
  if (!fs::is_symlink(fs::symlink_status(m_path))) return;
  const std::string link = fs::read_symlink(m_path).string();
  fs::remove(m_path);
  // Set last, so that the destructor acts only on a link that really was removed. For a path that
  // is no link it stays empty.
  m_link = link;
}

LibraryWrite::~LibraryWrite() {
  if (m_link.empty()) return;
  try {
    boost::system::error_code ec;
    // Clears away a partly written file first, since a link cannot be created over an existing
    // name. The error code is overwritten by the next call, so only a failure to create the link
    // is logged.
    fs::remove(m_path, ec);
    fs::create_symlink(m_link, m_path, ec);
    if (ec)
      EDC_LOG_WARN("The symbolic link " << m_path << " to " << m_link
                                        << " could not be put back: " << ec.message());
  } catch (...) {
    // The write's own failure is what the caller reports.
  }
}

// Compares type and size before reading, so most differing files cost one status call. A link does
// not count as holding the bytes, even if its target does.
bool FileHolds(const std::string& path, const std::string& bytes) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<std::uintmax_t>(st.st_size) != bytes.size()) return false;
  // O_NOFOLLOW covers a link put in the file's place after the status call.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // One byte more than expected tells a file that grew since.
  std::string held(bytes.size() + 1, '\0');
  std::size_t got = 0;
  while (got < held.size()) {
    const ssize_t n = ::read(fd, &held[got], held.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // End of file and a read error both end the loop, and the byte count decides. For 5 expected
    // bytes 6 are asked for, and only exactly 5 can match.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got == bytes.size() && held.compare(0, got, bytes) == 0;
}

// Leaves identity untouched when it returns false, which it does for links and folders too.
bool FileIdentity::Of(const std::string& path, FileIdentity& identity) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  identity.size = static_cast<int64_t>(st.st_size);
  // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005. The cast comes before the
  // multiplication so that the product is formed in 64 bits.
  identity.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  identity.changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

// Whole seconds, so two writes within one second can look the same. Throws when the file's time
// cannot be read.
uint64_t LastWriteTime(const std::string& path) { return static_cast<uint64_t>(fs::last_write_time(path)); }

void RunSaveMapping() {
  auto* save = dynamic_cast<::kel::framework::CCommand*>(
      ::kel::framework::CScriptableCreator::Create(CExternalDeviceSaveCommandMappingCommand::CLASS_ID));
  if (save == nullptr)
    throw ::kel::framework::CCommandErrorException("The save-mapping command could not be created");
  save->Reset();
  const bool passed = save->Execute(false);
  // The text is copied before the command is marked for deletion, and the throw comes after, so a
  // failed save is marked as well.
  const std::string error = save->GetErrorText();
  save->MarkDelete();
  if (!passed) throw ::kel::framework::CCommandErrorException(error);
}

namespace {

LibraryFileCache*& CurrentCache() {
  static LibraryFileCache* current = nullptr;
  return current;
}

}  // namespace

LibraryFileCache::LibraryFileCache(std::string typeRoot, std::string fixedFolder)
    : m_typeRoot(std::move(typeRoot)), m_fixedFolder(std::move(fixedFolder)), m_previous(CurrentCache()) {
  CurrentCache() = this;
}

LibraryFileCache::~LibraryFileCache() { CurrentCache() = m_previous; }

bool LibraryFileCache::FileExists(const std::string& path) {
  // Yes and No come from the folder's listing; Ask means the listing cannot tell and the file
  // system has to.
  const Answer answer = FromListing(path, DT_REG);
  return answer == Answer::Ask ? ::kel::framework::Path::FileExists(path) : answer == Answer::Yes;
}

bool LibraryFileCache::FolderExists(const std::string& path) {
  const Answer answer = FromListing(path, DT_DIR);
  return answer == Answer::Ask ? ::kel::framework::Path::DirectoryExists(path) : answer == Answer::Yes;
}

LibraryFileCache::Answer LibraryFileCache::FileIn(const std::string& folder, std::string_view name) {
  return FromListing(folder, name, DT_REG);
}

LibraryFileCache::Answer LibraryFileCache::FromListing(const std::string& path, unsigned char kind) {
  // "/t/R1/a.xml" is split into "/t/R1" and "a.xml". A bare name has no folder to list and is left
  // to the file system.
  const std::size_t slash = path.rfind('/');
  if (CurrentCache() == nullptr || slash == std::string::npos) return Answer::Ask;
  const std::string_view whole(path);
  return FromListing(whole.substr(0, slash), whole.substr(slash + 1), kind);
}

LibraryFileCache::Answer LibraryFileCache::FromListing(std::string_view folder, std::string_view name,
                                                       unsigned char kind) {
  LibraryFileCache* cache = CurrentCache();
  if (cache == nullptr) return Answer::Ask;
  // Such a path names a folder, if anything: never a file. An unmapped command's template, "./", is one.
  if (name.empty() || name == "." || name == "..") return kind == DT_REG ? Answer::No : Answer::Ask;
  // "folder/./name", as a relative test case joins, is the same folder.
  for (;;) {
    // The length checks keep "/" itself. "/t/R1/./" loses its slash, then "/.", and ends as
    // "/t/R1".
    if (folder.size() > 1 && folder.back() == '/') {
      folder.remove_suffix(1);
    } else if (folder.size() > 2 && folder.substr(folder.size() - 2) == "/.") {
      folder.remove_suffix(2);
    } else {
      break;
    }
  }
  const Listing* listing = cache->ListingOf(folder);
  if (listing == nullptr || !listing->usable) return Answer::Ask;
  // Relies on the order in which List sorts the entries.
  const auto it = std::lower_bound(listing->entries.begin(), listing->entries.end(), name,
                                   [](const std::pair<std::string, unsigned char>& entry,
                                      std::string_view key) { return std::string_view(entry.first) < key; });
  if (it == listing->entries.end() || it->first != name) return Answer::No;
  if (it->second == kind) return Answer::Yes;
  // A link counts by what it points to.
  if (it->second == DT_LNK || it->second == DT_UNKNOWN) return Answer::Ask;
  return Answer::No;
}

// A folder is listed once and the result kept, so files made or removed afterwards do not show in
// it. m_last points into m_folders, whose elements must therefore stay in place as it grows.
const LibraryFileCache::Listing* LibraryFileCache::ListingOf(std::string_view folder) {
  // A type's commands ask one after another about the same folder.
  if (m_last != nullptr && folder == m_lastFolder) return m_last;
  const std::size_t slash = folder.rfind('/');
  const std::string_view parent = slash == std::string_view::npos ? std::string_view()
                                  : slash == 0                    ? "/"
                                                                  : folder.substr(0, slash);
  // Lists just the fixed folder, the type root and the folders directly below it. With type root
  // "/t", "/t/R1" is listed and "/t/R1/sub" is not.
  if (folder != m_fixedFolder && folder != m_typeRoot && parent != m_typeRoot) return nullptr;
  m_lastFolder.assign(folder);
  auto found = m_folders.find(m_lastFolder);
  if (found == m_folders.end()) found = m_folders.emplace(m_lastFolder, List(m_lastFolder)).first;
  m_last = &found->second;
  return m_last;
}

LibraryFileCache::Listing LibraryFileCache::List(const std::string& folder) {
  Listing listing;
  // The entries straight from the kernel: opendir would ask for the folder's status once more, a system
  // call per type folder of a load.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // A folder that is not there holds no file; one that cannot be read is left to the stats, which may
    // still reach into it.
    listing.usable = errno == ENOENT || errno == ENOTDIR;
    return listing;
  }
  // Aligned because the entries are read in place through a dirent64 pointer.
  alignas(dirent64) char buffer[16384];
  for (;;) {
    const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Zero is the end of the folder. After an error the listing is incomplete, and a name
      // lacking from it would wrongly be answered with No.
      listing.usable = got == 0;
      break;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") listing.entries.emplace_back(name, entry->d_type);
      // Entries differ in length, so each one tells how far away the next is.
      at += entry->d_reclen;
    }
  }
  ::close(fd);
  std::sort(listing.entries.begin(), listing.entries.end());
  return listing;
}

void ReportValidationError(::kel::framework::CBaseValidationContext& ctx, const char* module, int line,
                           const std::string& commandName, const std::string& text) {
  ctx.AddValidationError(std::string(module) + ":" + std::to_string(line), commandName + " :" + text);
}

namespace {

bool IsControl(char c) {
  // Where char is signed, the bytes of a UTF-8 letter are negative and would otherwise pass as
  // below 0x20.
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

}  // namespace

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// The name becomes one folder below the type root, so separators and the dot names, which would
// lead to another folder, are refused. Spaces inside a name are allowed.
bool IsLibraryTypeName(const std::string& name) {
  if (IsBlank(name)) return false;
  if (name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || IsControl(c)) return false;
  }
  return true;
}

// Makes control characters visible in messages: a line feed comes out as \x0A. Quotes and
// backslashes stay as they are, so the result is for reading and cannot be turned back reliably.
std::string PrintableTypeName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (IsControl(c)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace configurator
}  // namespace kel
