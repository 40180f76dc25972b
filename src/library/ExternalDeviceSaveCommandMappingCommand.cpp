#include "library/ExternalDeviceSaveCommandMappingCommand.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

#include "frame/CommandTypes.h"
#include "frame/Logging.h"
#include "kelhost/ApplyToILCommand.h"
#include "kelhost/Directory.h"
#include "kelhost/Exceptions.h"
#include "kelhost/Path.h"
#include "kelhost/ScriptableCreator.h"
#include "library/ExternalDeviceCommandAliasConfig.h"
#include "library/ExternalDeviceCommandConfig.h"
#include "library/ExternalDeviceOption.h"
#include "library/ExternalDeviceTypeConfig.h"
#include "library/LibraryFiles.h"
#include "library/MappingFileHandlers.h"
#include "library/TemplateLibrary.h"
#include "library/XmlFileConfig.h"

#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceSaveCommandMappingCommand", "framework.Command",
                                               "Save Commands Mapping File", kCreatableClass);

// The command has no properties: what it saves comes from the current options object alone.
const ClassTable kClassTable = {kClassTags.data(), {}, {}, {}, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceSaveCommandMappingCommand, ::kel::framework::CCommand, kClassTable)

using ::kel::framework::CCommandErrorException;
using ::kel::framework::CScriptable;
using ::kel::framework::CScriptableCreator;
using ::kel::framework::Path;
using xercesc::DOMDocument;
using xercesc::DOMElement;

namespace {

// Attribute order of the written elements; the readers depend on it.
const char* const kAliasAttributes[] = {"type", "alias", nullptr};
// The closing nullptr marks the end of the list, as SetAttributeOrder is passed no count.
const char* const kCommandAttributes[] = {"type", "template", "sessionType", "lastWriteTime", nullptr};
const char* const kProfileRefAttributes[] = {"filePath", "lastWriteTime", nullptr};

// Releases a document of CreateNewDoc on every path.
class DocumentGuard {
 public:
  DocumentGuard() { XmlFileConfig::CreateNewDoc(m_doc, m_root); }
  ~DocumentGuard() { XmlFileConfig::ReleaseDoc(m_doc); }
  // A copy would release the same document twice.
  DocumentGuard(const DocumentGuard&) = delete;
  DocumentGuard& operator=(const DocumentGuard&) = delete;
  DOMDocument* Doc() const { return m_doc; }
  DOMElement* Root() const { return m_root; }

 private:
  DOMDocument* m_doc = nullptr;
  DOMElement* m_root = nullptr;
};

// The order is set while the element still has no attributes; the callers add the values
// afterwards.
DOMElement* AppendElement(DOMDocument* doc, DOMElement* root, const char* name, const char* const* order) {
  DOMElement* element = doc->createElement(XmlCh(name));
  root->appendChild(element);
  XmlFileConfig::SetAttributeOrder(element, order);
  return element;
}

// XML 1.0 has no escape for most control characters: a file holding one could not be read back, so the
// document is refused before anything is written.
bool IsXmlText(const XMLCh* text) {
  // Tab, line feed and carriage return pass, while an escape character (0x1B) is refused. Null or
  // empty text counts as valid, because the loop body never runs.
  for (; text != nullptr && *text != 0; ++text) {
    const XMLCh c = *text;
    if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF) return false;
  }
  return true;
}

// The value is checked before it reaches the element. The exception passes through BuildTree
// unchanged and ends the whole document, not just this attribute.
void SetAttribute(DOMElement* element, const char* name, const std::string& value) {
  XmlCh text(value);
  if (!IsXmlText(text)) throw CCommandErrorException("An error occurred creating the document");
  element->setAttribute(XmlCh(name), text);
}

// Runs one tree-building step, turning the library's failures into the command's error texts.
template <typename Fn>
void BuildTree(Fn&& build) {
  try {
    build();
  } catch (const xercesc::OutOfMemoryException&) {
    throw CCommandErrorException("OutOfMemoryException");
  } catch (const xercesc::DOMException& e) {
    // The numeric code is the only detail kept from a DOM failure.
    throw CCommandErrorException("DOMException code is:  " + std::to_string(e.code));
  } catch (const CCommandErrorException&) {
    // Without this branch the catch-all below would replace the command's own text with the
    // general one.
    throw;
  } catch (...) {
    throw CCommandErrorException("An error occurred creating the document");
  }
}

// The template value of a mapped test case: "./" and the path below the type's folder, the absolute path
// for one elsewhere, "./" when nothing is mapped.
std::string TemplateValue(const std::string& testCase, const std::string& folderKey) {
  // With a folderKey of "lib/abc", the path "/x/lib/abc/a.tc" matches at 3, so the rest starts at
  // 3 + 7 + 1 = 11 and the result is "./a.tc". The path "/x/lib/abcd/a.tc" has no slash straight
  // after the key, so it stays absolute.
  if (testCase.empty()) return "./";
  const std::string absolute = Path::GetAbsolutePath(testCase);
  // Only the folder itself counts, not another type whose name merely starts the same way.
  const std::size_t pos = absolute.find(folderKey + "/");
  if (pos == std::string::npos) return absolute;
  return "./" + absolute.substr(pos + folderKey.size() + 1);
}

// Mapping files whose last read ended early, by path. Their objects hold only part of the file, so a save
// would drop the rest: such a file is left as it is until a read takes it whole.
std::map<std::string, XmlReadStop>& PartlyReadFiles() {
  // Built on first use and kept between calls, because the read and the save that consults it are
  // separate runs.
  static std::map<std::string, XmlReadStop> files;
  return files;
}

void ReadMappingFile(XmlFileConfig::SaxReader& reader, xercesc::HandlerBase* handler,
                     const std::string& path) {
  XmlReadStop stop;
  reader.Parse(handler, path, &stop);
  if (stop.stopped) PartlyReadFiles()[path] = stop;
}

// True (with a Warn line and the reason added to `refusals`) when `path` must not be overwritten.
bool LeftAsItIs(const std::string& path, std::string& refusals) {
  const auto it = PartlyReadFiles().find(path);
  if (it == PartlyReadFiles().end()) return false;
  const XmlReadStop& stop = it->second;
  std::string text = path + " was read only";
  if (stop.line != 0) text += " up to line " + std::to_string(stop.line);
  text += " (" + stop.reason + "); the save leaves it as it is";
  EDC_USER_LOG_WARN(text);
  refusals += (refusals.empty() ? "" : "; ") + text;
  return true;
}

// True (with a Warn line and the reason added to `refusals`) when writing `path` would follow a link out of
// the template library.
bool LeadsOut(const std::string& path, std::string& refusals) {
  const std::string refusal = LinkOutOfLibrary(path);
  if (refusal.empty()) return false;
  const std::string text = refusal + "; the save leaves it as it is";
  EDC_USER_LOG_WARN(text);
  refusals += (refusals.empty() ? "" : "; ") + text;
  return true;
}

// A type's mapping file the save wrote, or found holding what it would write: the type config's revision
// then and the file's identity after. The file still holds what the type config would have written while
// both are the same.
struct SavedMap {
  uint64_t revision;
  FileIdentity identity;
};
std::unordered_map<std::string, SavedMap>& SavedMaps() {
  static std::unordered_map<std::string, SavedMap> files;
  return files;
}

// A relative test case is written as an absolute path: what a mapping file holds then depends on the
// working folder too, so the saved files are known only while it stays the same.
void KeepSavedMapsFor(const std::string& workingFolder) {
  static std::string last;
  if (workingFolder == last) return;
  SavedMaps().clear();
  last = workingFolder;
}

// Writes one mapping file unless it must be left as it is or holds its bytes already: a type added to a
// large library then writes its own file, not every type's. `revision` is the type config's (0 for none):
// a file known to hold that revision is not even made again.
template <typename Build>
void SaveMappingFile(const std::string& path, std::string& refusals, uint64_t revision, Build&& build) {
  if (LeftAsItIs(path, refusals) || LeadsOut(path, refusals)) return;
  auto& saved = SavedMaps();
  const auto known = saved.find(path);
  FileIdentity now;
  if (revision != 0 && known != saved.end() && known->second.revision == revision &&
      FileIdentity::Of(path, now) && now == known->second.identity) {
    return;
  }
  if (known != saved.end()) saved.erase(known);
  std::string bytes;
  {
    DocumentGuard doc;
    build(doc);
    bytes = XmlFileConfig::SerializeDoc(doc.Doc(), path);
  }
  if (!FileHolds(path, bytes)) {
    LibraryWrite write(path);
    XmlFileConfig::SaveBytes(bytes, path);
    write.Done();
  }
  if (revision != 0 && FileIdentity::Of(path, now)) saved[path] = SavedMap{revision, now};
}

std::string WorkingFolder() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

void CExternalDeviceSaveCommandMappingCommand::DoRun() {
  EDC_LOG_DEBUG(GetName() << "::DoRun: Begin.");
  CExternalDeviceOption* options = CExternalDeviceOption::GetCurrentOptionObject();
  if (options == nullptr)
    throw CCommandErrorException("The current project has no ExternalDeviceOption object");
  const std::string root = TemplateLibrary::TestCaseRoot();
  std::string refusals;
  KeepSavedMapsFor(WorkingFolder());
  LinkCheckScope linkChecks;
  SaveMappingFile(Path::JoinPath(root, TemplateLibrary::kAliasFile), refusals, 0,
                  [&](DocumentGuard& doc) { BuildAliasNodeTree(doc.Doc(), doc.Root()); });
  for (CScriptable* obj : options->GetObjects(CExternalDeviceTypeConfig::CLASS_ID)) {
    auto* typeConfig = dynamic_cast<CExternalDeviceTypeConfig*>(obj);
    if (typeConfig == nullptr || typeConfig->GetIsVirtualMachine()) continue;
    const std::string mapFile = Path::JoinPath(Path::JoinPath(root, typeConfig->GetExternalDeviceType()),
                                               TemplateLibrary::kCommandMapFile);
    SaveMappingFile(mapFile, refusals, typeConfig->GetMappingRevision(),
                    [&](DocumentGuard& doc) { BuildCommandMapNodeTree(doc.Doc(), doc.Root(), typeConfig); });
  }
  if (!refusals.empty()) throw CCommandErrorException(refusals);
  EDC_LOG_DEBUG(GetName() << "::DoRun: End.");
}

// Fetches the options object itself; without one the root stays empty and nothing is thrown. DoRun
// has already ruled that case out for its own call.
void CExternalDeviceSaveCommandMappingCommand::BuildAliasNodeTree(DOMDocument* doc, DOMElement* root) {
  CExternalDeviceOption* options = CExternalDeviceOption::GetCurrentOptionObject();
  if (options == nullptr) return;
  BuildTree([&] {
    for (CScriptable* obj : options->GetObjects(CExternalDeviceCommandAliasConfig::CLASS_ID)) {
      auto* alias = dynamic_cast<CExternalDeviceCommandAliasConfig*>(obj);
      if (alias == nullptr) continue;
      DOMElement* element = AppendElement(doc, root, "CustomizedCommand", kAliasAttributes);
      SetAttribute(element, "type", CommandTypes::GetCmdTypeName(alias->GetCommandType()));
      SetAttribute(element, "alias", alias->GetAlias());
    }
  });
}

void CExternalDeviceSaveCommandMappingCommand::BuildCommandMapNodeTree(
    DOMDocument* doc, DOMElement* root, CExternalDeviceTypeConfig* typeConfig) {
  if (typeConfig == nullptr) return;
  // Built from the library's constant root, not from the absolute one DoRun uses, because
  // TemplateValue searches for it inside an absolute path.
  const std::string folderKey =
      Path::JoinPath(TemplateLibrary::kTestCaseRoot, typeConfig->GetExternalDeviceType());
  BuildTree([&] {
    for (CScriptable* obj : typeConfig->GetObjects(CExternalDeviceCommandConfig::CLASS_ID)) {
      auto* command = dynamic_cast<CExternalDeviceCommandConfig*>(obj);
      // Commands with a fixed test case are left out of the file; SyncTestcase passes over them
      // too.
      if (command == nullptr || command->GetHasFixedTestCase()) continue;
      DOMElement* element = AppendElement(doc, root, "Command", kCommandAttributes);
      SetAttribute(element, "type", CommandTypes::GetCmdTypeName(command->GetCommand()));
      SetAttribute(element, "template", TemplateValue(command->GetTestCaseFileName(), folderKey));
      // Written as a number, unlike the command type, which is written by name.
      SetAttribute(element, "sessionType", std::to_string(static_cast<unsigned>(command->GetSessionType())));
      SetAttribute(element, "lastWriteTime", std::to_string(command->GetLastWriteTime()));
    }
    const auto& refs = typeConfig->GetConstSessionProfileRef();
    const auto& times = typeConfig->GetConstSessionProfileRefLastWriteTime();
    // The two lists are matched by index, so an empty reference is skipped without shifting the
    // times of those after it. The list of times may be shorter: with two references and one time,
    // the second is written with 0, the value SyncSessionProfile also assumes for a missing time.
    for (std::size_t i = 0; i < refs.Count(); ++i) {
      const std::string ref = refs.GetAt(i);
      if (ref.empty()) continue;
      DOMElement* element = AppendElement(doc, root, "SessionProfilerRef", kProfileRefAttributes);
      SetAttribute(element, "filePath", ref);
      SetAttribute(element, "lastWriteTime", std::to_string(i < times.Count() ? times.GetAt(i) : 0));
    }
  });
}

void CExternalDeviceSaveCommandMappingCommand::ReadCmdMapFromFile() {
  CExternalDeviceOption* options = CExternalDeviceOption::GetCurrentOptionObject();
  if (options == nullptr) return;
  const std::string root = TemplateLibrary::TestCaseRoot();
  // Without the XML library the types are still listed; only their files go unread.
  const bool xmlReady = XmlFileConfig::InitXmlPlatform();
  PartlyReadFiles().clear();
  // One parser for every file of the load, and each library folder listed once.
  std::unique_ptr<XmlFileConfig::SaxReader> reader;
  if (xmlReady) reader = std::make_unique<XmlFileConfig::SaxReader>();
  LibraryFileCache files(
      root, Path::GetDirectoryName(TemplateLibrary::FixedTestCase(TemplateLibrary::kTelnetConnection)));

  const std::string aliasFile = Path::JoinPath(root, TemplateLibrary::kAliasFile);
  if (!xmlReady) {
  } else if (Path::FileExists(aliasFile)) {
    AliasFileParserHandler handler(options);
    ReadMappingFile(*reader, &handler, aliasFile);
  } else {
    EDC_USER_LOG_WARN("command alias configuration file: " << aliasFile << " doesn't exist");
  }

  ::kel::framework::CDirectory dir;
  std::string name;
  if (dir.Open(root)) {
    while (dir.GetNextFileName(name)) {
      if (name == "." || name == "..") continue;
      const std::string folder = Path::JoinPath(root, name);
      if (!LibraryFileCache::FolderExists(folder)) continue;
      if (CExternalDeviceTypeConfig* existing = CExternalDeviceOption::GetDutTypeConfig(name)) {
        existing->MarkDelete();
        CScriptable* apply = CScriptableCreator::Create(::kel::framework::CApplyToILCommand::CLASS_ID);
        if (auto* command = dynamic_cast<::kel::framework::CCommand*>(apply)) command->Execute(false);
        if (apply != nullptr) apply->MarkDelete();
      }
      auto* typeConfig = dynamic_cast<CExternalDeviceTypeConfig*>(
          CScriptableCreator::Create(CExternalDeviceTypeConfig::CLASS_ID, options));
      if (typeConfig == nullptr) continue;
      typeConfig->SetExternalDeviceType(name);
      const std::string mapFile = Path::JoinPath(folder, TemplateLibrary::kCommandMapFile);
      if (!xmlReady) {
      } else if (LibraryFileCache::FileExists(mapFile)) {
        CmdMapFileParserHandler handler(typeConfig, folder);
        ReadMappingFile(*reader, &handler, mapFile);
      } else {
        EDC_USER_LOG_WARN("command mapping configuration file: " << mapFile << " doesn't exist");
      }
    }
  }
  reader.reset();
  if (xmlReady) XmlFileConfig::TerminateXmlPlatform();
}

}  // namespace configurator
}  // namespace kel
