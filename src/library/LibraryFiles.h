#pragma once
// Steps shared by the library commands (add, delete and sync of device types), on Boost.Filesystem,
// the checks that keep a device type's name and the library's reads and writes inside the template
// library; and the file look-ups of the mapping-file reader. Used under the task hold from the command's
// thread. Unless said otherwise a failing file step throws boost::filesystem::filesystem_error, which fails
// the running command with its text.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelhost/ValidationContext.h"

namespace kel {
namespace configurator {

// A copy never overwrites, so an existing `to` is removed first. `to` is written as LibraryWrite writes.
void ReplaceFile(const std::string& from, const std::string& to);

// The files the library keeps itself beside or in the type folders; no type may take their names.
bool IsLibraryFileName(const std::string& name);

// The library never reads or writes through a symbolic link that leads out of the template library (the
// host's template workspace): a link on the way of a path below the library's root, or the path itself,
// that ends outside it or where that cannot be told (a loop). The refusal naming the first such link, or
// empty when there is none or the path lies outside the library (a user's own file, read where it is).
std::string LinkOutOfLibrary(const std::string& path);
// Throws CCommandErrorException with LinkOutOfLibrary's text when there is one.
void RefuseLinkOutOfLibrary(const std::string& path);

// While one is current, LinkOutOfLibrary resolves the library's root once instead of on every call: a save
// checks every type's mapping file. For the span of one command's run.
class LinkCheckScope {
 public:
  LinkCheckScope();
  ~LinkCheckScope();
  LinkCheckScope(const LinkCheckScope&) = delete;
  LinkCheckScope& operator=(const LinkCheckScope&) = delete;

  // The canonical form of `root`, worked out on its first use; empty when it cannot be resolved.
  static std::string RealRoot(const std::string& root);

 private:
  std::string m_root;
  std::string m_realRoot;
  bool m_known = false;
  LinkCheckScope* m_previous;
};

// One write of a library file: refuses a link out of the library (CCommandErrorException), and takes away a
// link at the file itself that stays inside, so that the write makes a file of the type's own and leaves
// what the link leads to as it was. The link is put back unless Done is called.
class LibraryWrite {
 public:
  explicit LibraryWrite(std::string path);
  ~LibraryWrite();
  LibraryWrite(const LibraryWrite&) = delete;
  LibraryWrite& operator=(const LibraryWrite&) = delete;
  void Done() { m_link.clear(); }

 private:
  std::string m_path;
  std::string m_link;  // the link's own text while it is taken away
};

// Whether `path` is a regular file (not a link) that holds exactly `bytes`.
bool FileHolds(const std::string& path, const std::string& bytes);

// What tells one state of a regular file from another without reading it: device, inode, size, and the
// modification and change times, which only a write sets back together.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified = 0;  // ns
  int64_t changed = 0;   // ns
  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified == o.modified &&
           changed == o.changed;
  }
  // False when `path` is no regular file (a link is not followed).
  static bool Of(const std::string& path, FileIdentity& identity);
};

// Seconds since 1970-01-01 UTC.
uint64_t LastWriteTime(const std::string& path);

// Runs a save-mapping command with no parent to its end and deletes it. Throws CCommandErrorException with
// the save's own text when it fails, so that the caller does not pass on a library left half-written.
void RunSaveMapping();

// Empty, or blanks only.
bool IsBlank(const std::string& text);

// A device type's name is joined into paths that are created, copied into and removed with everything in
// them: it must name one folder inside the library. False for a name that is empty after trimming, "." or
// "..", or that holds "/", "\", NUL or another control character.
bool IsLibraryTypeName(const std::string& name);

// While the mapping files are read, every command of every type looks for its test case in the type's
// folder and the fixed ones in the script folder: in a large library tens of thousands of stats of long
// paths, more than the parse itself. While a cache is current, each of those folders is listed once and
// the files in it are answered from the listing. One at a time, for the span of one load.
class LibraryFileCache {
 public:
  // Lists on demand `typeRoot`, the folders directly below it and the folder `fixedFolder`.
  LibraryFileCache(std::string typeRoot, std::string fixedFolder);
  ~LibraryFileCache();
  LibraryFileCache(const LibraryFileCache&) = delete;
  LibraryFileCache& operator=(const LibraryFileCache&) = delete;

  // Path::FileExists(path): from the listing of its folder when a cache is current and holds that folder;
  // links and entries of unknown kind are still looked at.
  static bool FileExists(const std::string& path);
  // Path::DirectoryExists(path) in the same way.
  static bool FolderExists(const std::string& path);
  enum class Answer { Yes, No, Ask };
  // What the listing of `folder` says of a regular file `name` (no "/" in it) there: Ask when no listing
  // tells, or the entry is a link or of unknown kind; so that a look-up needs no path made.
  static Answer FileIn(const std::string& folder, std::string_view name);

 private:
  // Whether the listing of the path's folder shows it as an entry of `kind` (DT_REG, DT_DIR); Ask when
  // no listing tells, or the entry is a link or of unknown kind.
  static Answer FromListing(const std::string& path, unsigned char kind);
  static Answer FromListing(std::string_view folder, std::string_view name, unsigned char kind);
  // Entry names sorted, each with its kind as the listing gives it.
  struct Listing {
    bool usable = false;
    std::vector<std::pair<std::string, unsigned char>> entries;
  };
  const Listing* ListingOf(std::string_view folder);
  static Listing List(const std::string& folder);

  std::string m_typeRoot;
  std::string m_fixedFolder;
  std::unordered_map<std::string, Listing> m_folders;
  // The folder asked about last and its listing (null before the first).
  std::string m_lastFolder;
  const Listing* m_last = nullptr;
  LibraryFileCache* m_previous;
};

// Reports `text` as a validation error of the command at source line `line` of `module`.
void ReportValidationError(::kel::framework::CBaseValidationContext& ctx, const char* module, int line,
                           const std::string& commandName, const std::string& text);

// The name for a message: in double quotes, control characters as \xNN.
std::string PrintableTypeName(const std::string& name);

}  // namespace configurator
}  // namespace kel
