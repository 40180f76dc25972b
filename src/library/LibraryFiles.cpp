#include "library/LibraryFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cerrno>
#include <cstdio>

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
  LibraryWrite write(to);
  if (fs::exists(to)) fs::remove(to);
  fs::copy_file(from, to);
  write.Done();
}

bool IsLibraryFileName(const std::string& name) {
  return name == TemplateLibrary::kAliasFile || name == TemplateLibrary::kCommandMapFile;
}

namespace {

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
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) return std::string();
    if (!fs::is_symlink(fs::symlink_status(resolved, ec)) || ec) return resolved.string();
    const fs::path target = fs::read_symlink(resolved, ec);
    if (ec) return std::string();
    path = target.is_absolute() ? target : resolved.parent_path() / target;
  }
  return std::string();
}

}  // namespace

std::string LinkOutOfLibrary(const std::string& path) {
  using ::kel::framework::Path;
  const std::string root = Path::GetAbsolutePath(TemplateWorkspacePath());
  const std::string full = Path::GetAbsolutePath(path);
  if (root.empty() || !Within(full, root) || full == root) return std::string();
  boost::system::error_code ec;
  const std::string realRoot = fs::canonical(root, ec).string();
  // No library: nothing below it to lead anywhere.
  if (ec) return std::string();
  // Each step down as the file system takes it, so a link inside the library is followed to the next one.
  for (std::size_t end = full.find('/', root.size() + 1);; end = full.find('/', end + 1)) {
    const std::string step = full.substr(0, end);
    struct stat st;
    // What is not there yet is made where the steps before lead.
    if (::lstat(step.c_str(), &st) != 0) break;
    if (S_ISLNK(st.st_mode)) {
      const std::string to = LinkDestination(step);
      if (to.empty() || !Within(to, realRoot)) {
        return step + " is a symbolic link leading out of the template library (" +
               (to.empty() ? std::string("where it leads cannot be told") : "to " + to) + ")";
      }
    }
    if (end == std::string::npos) break;
  }
  return std::string();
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
  m_link = link;
}

LibraryWrite::~LibraryWrite() {
  if (m_link.empty()) return;
  try {
    boost::system::error_code ec;
    fs::remove(m_path, ec);
    fs::create_symlink(m_link, m_path, ec);
    if (ec)
      EDC_LOG_WARN("The symbolic link " << m_path << " to " << m_link
                                        << " could not be put back: " << ec.message());
  } catch (...) {
    // The write's own failure is what the caller reports.
  }
}

uint64_t LastWriteTime(const std::string& path) { return static_cast<uint64_t>(fs::last_write_time(path)); }

void RunSaveMapping() {
  auto* save = dynamic_cast<::kel::framework::CCommand*>(
      ::kel::framework::CScriptableCreator::Create(CExternalDeviceSaveCommandMappingCommand::CLASS_ID));
  if (save == nullptr)
    throw ::kel::framework::CCommandErrorException("The save-mapping command could not be created");
  save->Reset();
  const bool passed = save->Execute(false);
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
  using ::kel::framework::Path;
  LibraryFileCache* cache = CurrentCache();
  const std::size_t slash = path.rfind('/');
  if (cache == nullptr || slash == std::string::npos) return Path::FileExists(path);
  const std::string name = path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return Path::FileExists(path);
  // "folder/./name", as a relative test case joins, is the same folder.
  std::string folder = path.substr(0, slash);
  for (;;) {
    if (folder.size() > 1 && folder.back() == '/') {
      folder.pop_back();
    } else if (folder.size() > 2 && folder.compare(folder.size() - 2, 2, "/.") == 0) {
      folder.resize(folder.size() - 2);
    } else {
      break;
    }
  }
  const Listing* listing = cache->ListingOf(folder);
  if (listing == nullptr || !listing->usable) return Path::FileExists(path);
  const auto it = std::lower_bound(listing->entries.begin(), listing->entries.end(), name,
                                   [](const std::pair<std::string, unsigned char>& entry,
                                      const std::string& key) { return entry.first < key; });
  if (it == listing->entries.end() || it->first != name) return false;
  if (it->second == DT_REG) return true;
  // A link counts by what it points to.
  if (it->second == DT_LNK || it->second == DT_UNKNOWN) return Path::FileExists(path);
  return false;
}

const LibraryFileCache::Listing* LibraryFileCache::ListingOf(const std::string& folder) {
  if (folder != m_fixedFolder && ::kel::framework::Path::GetDirectoryName(folder) != m_typeRoot)
    return nullptr;
  const auto found = m_folders.find(folder);
  if (found != m_folders.end()) return &found->second;
  Listing& listing = m_folders[folder];
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    // A folder that is not there holds no file; one that cannot be read is left to the stats, which may
    // still reach into it.
    listing.usable = errno == ENOENT || errno == ENOTDIR;
    return &listing;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      listing.usable = errno == 0;
      break;
    }
    listing.entries.emplace_back(entry->d_name, entry->d_type);
  }
  ::closedir(dir);
  std::sort(listing.entries.begin(), listing.entries.end());
  return &listing;
}

void ReportValidationError(::kel::framework::CBaseValidationContext& ctx, const char* module, int line,
                           const std::string& commandName, const std::string& text) {
  ctx.AddValidationError(std::string(module) + ":" + std::to_string(line), commandName + " :" + text);
}

namespace {

bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

}  // namespace

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

bool IsLibraryTypeName(const std::string& name) {
  if (IsBlank(name)) return false;
  if (name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || IsControl(c)) return false;
  }
  return true;
}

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
