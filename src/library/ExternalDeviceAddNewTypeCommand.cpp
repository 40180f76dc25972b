#include "library/ExternalDeviceAddNewTypeCommand.h"

#include <boost/filesystem.hpp>

#include "frame/Logging.h"
#include "kelhost/Exceptions.h"
#include "kelhost/Path.h"
#include "kelhost/ScriptableCreator.h"
#include "library/ExternalDeviceCommandConfig.h"
#include "library/ExternalDeviceSyncMapCommand.h"
#include "library/ExternalDeviceTypeConfig.h"
#include "library/LibraryFiles.h"
#include "library/TemplateLibrary.h"
#include "options/ExternalDeviceOption.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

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
  if (!Option::GetDutTypePath(type).empty())
    return Refuse(ctx, __LINE__, "The external device type is duplicate with the existing one.");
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

void CExternalDeviceAddNewTypeCommand::DoRun() {
  EDC_LOG_DEBUG(GetName() << "::DoRun: Begin.");
  const std::string type = GetExternalDeviceType();
  const std::string inherit = GetInheritFrom();
  CExternalDeviceOption* options = Option::GetCurrentOptionObject();
  if (options == nullptr)
    throw CCommandErrorException("The current project has no ExternalDeviceOption object");
  auto* typeConfig = dynamic_cast<CExternalDeviceTypeConfig*>(
      ::kel::framework::CScriptableCreator::Create(CExternalDeviceTypeConfig::CLASS_ID, options));
  if (typeConfig == nullptr) throw CCommandErrorException("The external device type could not be created");
  typeConfig->SetExternalDeviceType(type);

  fs::create_directory(TemplateLibrary::TypeFolder(type));
  // A new type starts from the generic profiles; one already there is kept.
  for (const char* prefix : TemplateLibrary::kProfilePrefixes) {
    const std::string own = Option::GetAbsoluteSessionProfile(type, prefix);
    if (!fs::exists(own)) fs::copy_file(Option::GetAbsoluteSessionProfile("", prefix), own);
  }
  if (!inherit.empty()) Inherit(type, inherit);

  for (const std::string& profile : GetConstSessionProfileRef()) {
    typeConfig->GetSessionProfileRef().Add(profile);
    typeConfig->GetSessionProfileRefLastWriteTime().Add(0);
  }
  CExternalDeviceSyncMapCommand::SyncSessionProfile(type);
  RunSaveMapping();
  EDC_LOG_DEBUG(GetName() << "::DoRun: End.");
}

void CExternalDeviceAddNewTypeCommand::Inherit(const std::string& type, const std::string& from) {
  // Every file but the recorded test cases, which the sync below copies with their profile reference
  // pointed at the new type's profile.
  const std::string folder = TemplateLibrary::TypeFolder(type);
  for (const fs::directory_entry& entry : fs::directory_iterator(TemplateLibrary::TypeFolder(from))) {
    if (fs::is_directory(entry.status()) || entry.path().extension() == ".vxtc") continue;
    ReplaceFile(entry.path().string(), Path::JoinPath(folder, entry.path().filename().string()));
  }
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
