#include "library/ExternalDeviceCommandConfig.h"

#include <charconv>
#include <limits>

#include "frame/CommandTypes.h"
#include "frame/Logging.h"
#include "kelhost/Path.h"
#include "library/ExternalDeviceOption.h"
#include "library/ExternalDeviceTypeConfig.h"
#include "library/LibraryFiles.h"
#include "library/TemplateLibrary.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDeviceCommandConfig;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDeviceCommandConfig", "framework.Scriptable", kInternalClass);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceCommandConfig, EDC_COMMAND_CONFIG_PROPERTIES)

constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "ExternalDeviceTypeConfig", "ExternalDeviceCommandConfig",
                 "0", "unbounded");
const RelationDef kRelations[] = {{Self::REL_PARENT_CONFIG, kParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCommandConfig, ::kel::framework::CScriptable, kClassTable)

using ::kel::framework::CScriptable;
using ::kel::framework::Path;

namespace {

// The whole text as a decimal number of T; false for anything else, signs on unsigned types included.
template <typename T>
bool ParseDecimal(const std::string& text, T& value) {
  // from_chars stops at the first character that does not fit, so "12x" is refused because ptr is
  // not at the end, though value is then already 12. Callers must not use value after a false
  // result. Leading blanks and a plus sign are refused as well.
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

std::string CExternalDeviceCommandConfig::TypeFolderOf(CScriptable* typeConfig) {
  auto* type = dynamic_cast<CExternalDeviceTypeConfig*>(typeConfig);
  const std::string typeName = type != nullptr ? type->GetExternalDeviceType() : std::string();
  return Path::JoinPath(TemplateLibrary::TestCaseRoot(), typeName);
}

void CExternalDeviceCommandConfig::AddAttrs(AttrList attrs) {
  for (const auto& attr : attrs) {
    if (!ApplyAttr(AttrOf(attr.first), attr.second, nullptr)) return;
  }
}

CExternalDeviceCommandConfig::Attr CExternalDeviceCommandConfig::AttrOf(const std::string& name) {
  if (name == "type") return Attr::Type;
  if (name == "sessionType") return Attr::SessionType;
  if (name == "template") return Attr::Template;
  if (name == "lastWriteTime") return Attr::LastWriteTime;
  return Attr::Other;
}

CExternalDeviceCommandConfig::Folder CExternalDeviceCommandConfig::FolderAt(const std::string& path) {
  return Folder{path, Path::GetAbsolutePath(path)};
}

bool CExternalDeviceCommandConfig::ApplyAttr(Attr attr, const std::string& value, const Folder* typeFolder) {
  switch (attr) {
    case Attr::Type:
      return ApplyType(value);
    case Attr::SessionType: {
      int sessionType = 0;
      if (value.empty() || !ParseDecimal(value, sessionType)) return true;
      // A number outside the session types is ignored like any other unreadable value.
      if (sessionType < 0 || sessionType > std::numeric_limits<uint8_t>::max()) return true;
      try {
        SetSessionType(static_cast<uint8_t>(sessionType));
      } catch (const ::kel::framework::CKelException&) {
      }
      return true;
    }
    case Attr::Template:
      return ApplyTemplate(value, typeFolder);
    case Attr::LastWriteTime: {
      uint64_t time = 0;
      if (!value.empty() && ParseDecimal(value, time)) SetLastWriteTime(time);
      return true;
    }
    case Attr::Other:
      break;
  }
  return true;
}

bool CExternalDeviceCommandConfig::ApplyType(const std::string& value) {
  const int8_t type = CommandTypes::GetCmdType(value);
  if (type < 0) {
    EDC_LOG_WARN("unknown command type(" << value << ") in CommandMap.xml");
    MarkDelete();
    return false;
  }
  try {
    SetCommand(static_cast<uint8_t>(type));
  } catch (const ::kel::framework::CKelException& e) {
    EDC_LOG_ERROR(e.what());
    EDC_LOG_ERROR("The content of CommandMap.xml is wrong.");
    MarkDelete();
    return false;
  }
  // This element now owns the command type within its device type.
  if (auto* typeConfig = dynamic_cast<CExternalDeviceTypeConfig*>(GetParent())) {
    // Usually this one alone, which a whole library's load need not copy out for each element.
    if (typeConfig->CountCommandConfigs(static_cast<uint8_t>(type)) < 2) return true;
    for (CExternalDeviceCommandConfig* other : typeConfig->GetCommandConfigs(static_cast<uint8_t>(type))) {
      if (other != this) other->MarkDelete();
    }
  } else if (CScriptable* parent = GetParent()) {
    for (CScriptable* obj : parent->GetObjects(CLASS_ID)) {
      auto* other = dynamic_cast<CExternalDeviceCommandConfig*>(obj);
      if (other != nullptr && other != this && other->GetCommand() == type) other->MarkDelete();
    }
  }
  return true;
}

void CExternalDeviceCommandConfig::OnPropertyModified(::kel::framework::Property& prop) {
  // Told for every property a mapping file is read into: the class id spares a cast per change.
  CScriptable* parent = GetParent();
  if (parent == nullptr || !parent->IsTypeOf(CExternalDeviceTypeConfig::CLASS_ID)) return;
  auto* typeConfig = static_cast<CExternalDeviceTypeConfig*>(parent);
  typeConfig->OnMappingChanged();
  if (prop.GetPropertyId() == PROP_COMMAND) typeConfig->OnCommandRetyped(this);
}

bool CExternalDeviceCommandConfig::ApplyTemplate(const std::string& value, const Folder* typeFolder) {
  if (value.empty()) {
    SetTestCaseFileName(std::string());
    return false;
  }
  std::string path = value;
  const bool relative =
      value[0] == '.' || (value.find('/') == std::string::npos && value.find('\\') == std::string::npos);
  if (relative) {
    Folder parentFolder;
    if (typeFolder == nullptr) parentFolder = FolderAt(TypeFolderOf(GetParent()));
    const Folder& folder = typeFolder != nullptr ? *typeFolder : parentFolder;
    // A test case in the folder itself is answered from the load's listing, and its absolute path is the
    // folder's and its name: no path to make and normalise for each.
    std::string_view name(value);
    if (name.substr(0, 2) == "./") name.remove_prefix(2);
    if (name.find('/') == std::string_view::npos) {
      const LibraryFileCache::Answer listed = LibraryFileCache::FileIn(folder.path, name);
      if (listed == LibraryFileCache::Answer::No) return false;
      if (listed == LibraryFileCache::Answer::Yes) {
        std::string absolute = folder.absolute;
        if (absolute != "/") absolute += '/';
        SetTestCaseFileName(absolute.append(name));
        return true;
      }
    }
    path = Path::JoinPath(folder.path, value);
  }
  if (!LibraryFileCache::FileExists(path)) return false;
  SetTestCaseFileName(Path::GetAbsolutePath(path));
  return true;
}

}  // namespace configurator
}  // namespace kel
