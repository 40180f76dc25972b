#include "library/ExternalDeviceAddNewTypeCommand.h"

#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cerrno>
#include <climits>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "frame/Logging.h"
#include "kelhost/Exceptions.h"
#include "kelhost/Path.h"
#include "kelhost/ScriptableCreator.h"
#include "library/ExternalDeviceCommandConfig.h"
#include "library/ExternalDeviceOption.h"
#include "library/ExternalDeviceSyncMapCommand.h"
#include "library/ExternalDeviceTypeConfig.h"
#include "library/LibraryFiles.h"
#include "library/TemplateLibrary.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

// Creatable, not internal and saved. The two mapping keys are null and drop out, so six of the
// nine entries are filled and the rest stay null as the end marker.
constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceAddNewTypeCommand", "framework.Command",
                                               "Add New External Device Type", kCreatableClass);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceAddNewTypeCommand, EDC_ADD_NEW_TYPE_COMMAND_PROPERTIES)

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceAddNewTypeCommand, ::kel::framework::CCommand, kClassTable)

namespace fs = boost::filesystem;
using ::kel::framework::CBaseValidationContext;
using ::kel::framework::CCommandErrorException;
using ::kel::framework::Path;
using Option = CExternalDeviceOption;

namespace {

// The longest name the file system takes in `folder`, or in the nearest folder above it that is there.
std::size_t NameMaxOf(std::string folder) {
  for (;;) {
    errno = 0;
    const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (max > 0) return static_cast<std::size_t>(max);
    if (errno == 0) return std::numeric_limits<std::size_t>::max();  // no limit
    const std::string parent = Path::GetDirectoryName(folder);
    if (parent.empty() || parent == folder) return NAME_MAX;
    folder = parent;
  }
}

// The longest type name the library can hold: its folder's name, and its session profiles' names, which
// put a prefix and ".vxsp" around it.
std::size_t LongestTypeName() {
  std::size_t longest = NameMaxOf(TemplateLibrary::TestCaseRoot());
  for (const char* prefix : TemplateLibrary::kProfilePrefixes) {
    const std::string profile = Option::GetAbsoluteSessionProfile("", prefix);
    const std::size_t around = Path::GetFileName(profile).size();
    const std::size_t max = NameMaxOf(Path::GetDirectoryName(profile));
    longest = std::min(longest, max > around ? max - around : 0);
  }
  return longest;
}

bool EntryExists(const std::string& path) {
  boost::system::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// A file's bytes; false when it cannot be opened.
bool Read(const std::string& path, std::string* content) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  *content = bytes.str();
  return true;
}

// A session profile of the new type as it was before the run, so that a failed run can put it back. The
// library never writes through a link, so a link's own text is all there is to keep.
class ProfileBefore {
 public:
  explicit ProfileBefore(std::string path) : m_path(std::move(path)) {
    const fs::file_status status = fs::symlink_status(m_path);
    if (fs::is_symlink(status)) {
      m_kind = Kind::Link;
      m_content = fs::read_symlink(m_path).string();
    } else if (fs::is_regular_file(status)) {
      m_kind = Kind::File;
      m_mode = status.permissions();
      if (!Read(m_path, &m_content))
        throw CCommandErrorException("The session profile " + m_path + " could not be read");
    } else {
      m_kind = fs::exists(status) ? Kind::Other : Kind::Absent;
    }
  }

  // Throws boost::filesystem::filesystem_error when the profile cannot be put back.
  void Restore() const {
    switch (m_kind) {
      case Kind::Absent:
        if (EntryExists(m_path)) fs::remove(m_path);
        break;
      case Kind::Link:
        if (fs::is_symlink(fs::symlink_status(m_path)) && fs::read_symlink(m_path).string() == m_content)
          break;
        if (EntryExists(m_path)) fs::remove(m_path);
        fs::create_symlink(m_content, m_path);
        break;
      case Kind::File: {
        std::string now;
        // Left as it is when the run did not change it.
        if (!fs::is_symlink(fs::symlink_status(m_path)) && Read(m_path, &now) && now == m_content) break;
        if (EntryExists(m_path)) fs::remove(m_path);
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out << m_content;
        out.close();
        if (!out)
          throw fs::filesystem_error("the session profile could not be written back", m_path,
                                     boost::system::errc::make_error_code(boost::system::errc::io_error));
        fs::permissions(m_path, m_mode);
        break;
      }
      case Kind::Other:
        break;
    }
  }

 private:
  enum class Kind { Absent, Link, File, Other };
  std::string m_path;
  Kind m_kind = Kind::Absent;
  std::string m_content;  // a file's bytes, a link's text
  fs::perms m_mode = fs::perms_not_known;
};

// Puts the profiles back, removes the folder the run made and deletes its type config; what could not be
// taken back, or empty.
std::string TakeBack(const std::string& command, CExternalDeviceTypeConfig* typeConfig,
                     const std::string& folder, const std::vector<ProfileBefore>& profiles) {
  std::string left;
  auto note = [&left](const std::string& what) { left += (left.empty() ? "" : "; ") + what; };
  for (const ProfileBefore& profile : profiles) {
    try {
      profile.Restore();
    } catch (const std::exception& e) {
      note(e.what());
    }
  }
  if (!folder.empty()) {
    boost::system::error_code ec;
    fs::remove_all(folder, ec);
    if (ec) note("the folder " + folder + " could not be removed: " + ec.message());
  }
  try {
    if (typeConfig != nullptr) typeConfig->MarkDelete();
  } catch (const std::exception& e) {
    note(e.what());
  }
  if (!left.empty()) EDC_LOG_WARN(command << " could not take back all it made: " << left);
  return left.empty() ? left : "what the run made could not all be taken back: " + left;
}

}  // namespace

// Returns false in every case, so that a check can report and leave Validate in one statement. The
// caller passes its own __LINE__, which makes the report point at the check that failed.
bool CExternalDeviceAddNewTypeCommand::Refuse(CBaseValidationContext& ctx, int line,
                                              const std::string& text) {
  ReportValidationError(ctx, "ExternalDeviceAddNewTypeCommand.cpp", line, GetName(), text);
  SetStatus(text);
  return false;
}

bool CExternalDeviceAddNewTypeCommand::Validate(CBaseValidationContext& ctx) {
  const std::string type = GetExternalDeviceType();
  if (IsBlank(type))
    return Refuse(ctx, __LINE__,
                  "The external device type shouldn't be empty when creating new external device type.");
  // The name becomes a folder that is created and copied into.
  if (!IsLibraryTypeName(type))
    return Refuse(ctx, __LINE__,
                  "The external device type " + PrintableTypeName(type) +
                      " is not a folder name inside the template library.");
  if (IsLibraryFileName(type))
    return Refuse(ctx, __LINE__,
                  "The external device type " + PrintableTypeName(type) +
                      " is the name of a file the template library keeps itself.");
  const std::size_t longest = LongestTypeName();
  if (type.size() > longest)
    return Refuse(ctx, __LINE__,
                  "The external device type " + PrintableTypeName(type) +
                      " is longer than the template library's file system allows (" +
                      std::to_string(longest) + " bytes at most).");
  if (!Option::GetDutTypePath(type).empty())
    return Refuse(ctx, __LINE__, "The external device type is duplicate with the existing one.");
  if (EntryExists(TemplateLibrary::TypeFolder(type)))
    return Refuse(ctx, __LINE__,
                  "The external device type " + PrintableTypeName(type) +
                      " is the name of a file in the template library.");
  const std::string inherit = GetInheritFrom();
  if (!inherit.empty()) {
    // Its folder's files are copied: it must not lead out of the library either.
    if (!IsLibraryTypeName(inherit))
      return Refuse(ctx, __LINE__,
                    "The inherit from device type " + PrintableTypeName(inherit) +
                        " is not a folder name inside the template library.");
    if (Option::GetDutTypePath(inherit).empty())
      return Refuse(ctx, __LINE__, "The inherit from device type doesn't exist.");
  }
  for (const std::string& profile : GetConstSessionProfileRef()) {
    if (!profile.empty() && !Path::FileExists(profile))
      return Refuse(ctx, __LINE__, "The import session profile(" + profile + ") doesn't exist.");
  }
  return true;
}

std::vector<std::string> CExternalDeviceAddNewTypeCommand::CheckBeforeMaking(const std::string& type,
                                                                             const std::string& from) {
  // The new type's places, which the run writes.
  RefuseLinkOutOfLibrary(TemplateLibrary::TypeFolder(type));
  for (const char* prefix : TemplateLibrary::kProfilePrefixes) {
    const std::string own = Option::GetAbsoluteSessionProfile(type, prefix);
    RefuseLinkOutOfLibrary(own);
    if (fs::exists(own)) continue;
    const std::string generic = Option::GetAbsoluteSessionProfile("", prefix);
    RefuseLinkOutOfLibrary(generic);
    if (!fs::is_regular_file(generic))
      throw CCommandErrorException("The generic session profile(" + generic + ") doesn't exist.");
  }
  for (const std::string& profile : GetConstSessionProfileRef()) {
    if (!profile.empty()) RefuseLinkOutOfLibrary(profile);
  }
  std::vector<std::string> files;
  if (from.empty()) return files;

  // What is copied from the inherited type: its files, its profiles, the test cases it maps.
  const std::string folder = TemplateLibrary::TypeFolder(from);
  RefuseLinkOutOfLibrary(folder);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    // Every file but the recorded test cases, which the sync copies with their profile reference pointed
    // at the new type's profile.
    if (fs::is_directory(entry.status()) || entry.path().extension() == ".vxtc") continue;
    const std::string file = entry.path().string();
    RefuseLinkOutOfLibrary(file);
    if (!fs::is_regular_file(entry.status()))
      throw CCommandErrorException("The inherit from device type's file(" + file +
                                   ") is not a regular file and can't be copied.");
    files.push_back(file);
  }
  for (const char* prefix : TemplateLibrary::kProfilePrefixes)
    RefuseLinkOutOfLibrary(Option::GetAbsoluteSessionProfile(from, prefix));
  for (uint8_t c = 0; c <= Option::CUSTOM10; ++c) {
    const CExternalDeviceCommandConfig* theirs = Option::GetCommandConfig(from, c);
    if (theirs == nullptr || theirs->GetHasFixedTestCase() || theirs->GetTestCaseFileName().empty()) continue;
    const std::string testCase = theirs->GetTestCaseFileName();
    RefuseLinkOutOfLibrary(testCase);
    if (!Path::GetExtension(testCase).empty())
      RefuseLinkOutOfLibrary(Path::ChangeExtension(testCase, ".tcl"));
  }
  return files;
}

void CExternalDeviceAddNewTypeCommand::DoRun() {
  EDC_LOG_DEBUG(GetName() << "::DoRun: Begin.");
  const std::string type = GetExternalDeviceType();
  const std::string inherit = GetInheritFrom();
  CExternalDeviceOption* options = Option::GetCurrentOptionObject();
  if (options == nullptr)
    throw CCommandErrorException("The current project has no ExternalDeviceOption object");
  const std::vector<std::string> inheritedFiles = CheckBeforeMaking(type, inherit);
  std::vector<ProfileBefore> profiles;
  for (const char* prefix : TemplateLibrary::kProfilePrefixes)
    profiles.emplace_back(Option::GetAbsoluteSessionProfile(type, prefix));

  // From here on a failure takes back what the run made, so that the next save and sync find the library
  // and the objects as they were.
  const std::string folder = TemplateLibrary::TypeFolder(type);
  CExternalDeviceTypeConfig* typeConfig = nullptr;
  bool madeFolder = false;
  try {
    typeConfig = dynamic_cast<CExternalDeviceTypeConfig*>(
        ::kel::framework::CScriptableCreator::Create(CExternalDeviceTypeConfig::CLASS_ID, options));
    if (typeConfig == nullptr) throw CCommandErrorException("The external device type could not be created");
    typeConfig->SetExternalDeviceType(type);

    madeFolder = fs::create_directory(folder);
    // A new type starts from the generic profiles; one already there is kept.
    for (const char* prefix : TemplateLibrary::kProfilePrefixes) {
      const std::string own = Option::GetAbsoluteSessionProfile(type, prefix);
      if (!fs::exists(own)) fs::copy_file(Option::GetAbsoluteSessionProfile("", prefix), own);
    }
    if (!inherit.empty()) Inherit(type, inherit, inheritedFiles);

    for (const std::string& profile : GetConstSessionProfileRef()) {
      typeConfig->GetSessionProfileRef().Add(profile);
      typeConfig->GetSessionProfileRefLastWriteTime().Add(0);
    }
    CExternalDeviceSyncMapCommand::SyncSessionProfile(type);
    RunSaveMapping();
  } catch (const std::exception& e) {
    const std::string left = TakeBack(GetName(), typeConfig, madeFolder ? folder : std::string(), profiles);
    if (left.empty()) throw;
    throw CCommandErrorException(std::string(e.what()) + "; " + left);
  } catch (...) {
    TakeBack(GetName(), typeConfig, madeFolder ? folder : std::string(), profiles);
    throw;
  }
  EDC_LOG_DEBUG(GetName() << "::DoRun: End.");
}

void CExternalDeviceAddNewTypeCommand::Inherit(const std::string& type, const std::string& from,
                                               const std::vector<std::string>& files) {
  const std::string folder = TemplateLibrary::TypeFolder(type);
  for (const std::string& file : files) ReplaceFile(file, Path::JoinPath(folder, Path::GetFileName(file)));
  for (const char* prefix : TemplateLibrary::kProfilePrefixes) {
    const std::string inherited = Option::GetAbsoluteSessionProfile(from, prefix);
    if (fs::exists(inherited)) ReplaceFile(inherited, Option::GetAbsoluteSessionProfile(type, prefix));
  }
  for (uint8_t c = 0; c <= Option::CUSTOM10; ++c) {
    CExternalDeviceCommandConfig* mine = Option::GetCommandConfig(type, c);
    CExternalDeviceCommandConfig* theirs = Option::GetCommandConfig(from, c);
    if (mine != nullptr && theirs != nullptr) mine->SetTestCaseFileName(theirs->GetTestCaseFileName());
  }
  CExternalDeviceSyncMapCommand::SyncTestcase(type);
}

}  // namespace configurator
}  // namespace kel
