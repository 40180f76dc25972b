#include "library/ExternalDeviceSyncMapCommand.h"

#include <boost/filesystem.hpp>
#include <boost/lexical_cast.hpp>
#include <fstream>
#include <map>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/TransService.hpp>

#include "frame/Logging.h"
#include "frame/SessionTypes.h"
#include "kelhost/Path.h"
#include "library/ExternalDeviceCommandConfig.h"
#include "library/ExternalDeviceOption.h"
#include "library/ExternalDeviceTypeConfig.h"
#include "library/LibraryFiles.h"
#include "library/TemplateLibrary.h"
#include "library/XmlFileConfig.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceSyncMapCommand", "framework.Command",
                                               "Sync User Testcase And Session Profile", kCreatableClass);

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription,
     "Sync user testcase and session profiles to external device template library."},
};

const ClassTable kClassTable = {kClassTags.data(), {}, {}, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceSyncMapCommand, ::kel::framework::CCommand, kClassTable)

using ::kel::framework::CScriptable;
using ::kel::framework::Path;
using xercesc::DOMDocument;
using xercesc::DOMElement;
using xercesc::DOMNode;

namespace {

constexpr char kSessionTypeMark[] = "<sessionProperties type=";
constexpr char kProfileBodyStart[] = "<body>project:/";
constexpr char kProfileBodyEnd[] = ".vxsp</body>";

// Prompt texts are compared and copied as UTF-8, so that no character is lost to the local code page.
std::string Utf8(const XMLCh* text) {
  if (text == nullptr) return std::string();
  xercesc::TranscodeToStr utf8(text, "UTF-8");
  return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

class Utf16 {
 public:
  explicit Utf16(const std::string& text)
      : m_text(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "UTF-8") {}
  const XMLCh* get() const { return m_text.str(); }

 private:
  xercesc::TranscodeFromStr m_text;
};

bool IsElementNamed(const DOMNode* node, const XMLCh* name) {
  return node != nullptr && node->getNodeType() == DOMNode::ELEMENT_NODE &&
         xercesc::XMLString::equals(node->getNodeName(), name);
}

// Passes over a type whose name would lead out of the library; true when the name may be used.
bool CheckTypeName(const std::string& deviceType) {
  if (IsLibraryTypeName(deviceType)) return true;
  EDC_LOG_WARN("The external device type "
               << PrintableTypeName(deviceType)
               << " is not a folder name inside the template library; it is passed "
                  "over");
  return false;
}

// Keeps the XML library up for the whole merge, so that every ParseDomFile below adds exactly one to its
// count, and documents and builders are freed while it is still up.
class XmlLibraryHold {
 public:
  XmlLibraryHold() : m_up(XmlFileConfig::InitXmlPlatform()) {}
  ~XmlLibraryHold() {
    if (m_up) XmlFileConfig::TerminateXmlPlatform();
  }
  XmlLibraryHold(const XmlLibraryHold&) = delete;
  XmlLibraryHold& operator=(const XmlLibraryHold&) = delete;
  bool Up() const { return m_up; }

 private:
  bool m_up;
};

// One session profile parsed into a DOM tree. Gives back the count its parse added unless Save took it.
class ProfileDocument {
 public:
  ProfileDocument(const XmlLibraryHold& hold, const std::string& path) : m_counted(hold.Up()) {
    m_parsed = m_file.ParseDomFile(path, m_doc, m_error) && m_doc != nullptr;
  }
  ~ProfileDocument() {
    if (m_counted) XmlFileConfig::TerminateXmlPlatform();
  }
  ProfileDocument(const ProfileDocument&) = delete;
  ProfileDocument& operator=(const ProfileDocument&) = delete;

  bool Parsed() const { return m_parsed; }
  const std::string& Error() const { return m_error; }
  DOMDocument* Doc() const { return m_doc; }
  DOMElement* Root() const { return m_doc->getDocumentElement(); }

  // Throws CCommandErrorException when the file cannot be written.
  void Save(const std::string& path) {
    m_counted = false;
    XmlFileConfig::SaveDoc(m_doc, path);
  }

 private:
  XmlFileConfig m_file;
  DOMDocument* m_doc = nullptr;
  std::string m_error;
  bool m_parsed = false;
  bool m_counted;
};

// Two spellings of one file must not be taken for two files: the copy would truncate its own source.
bool IsSameFile(const std::string& a, const std::string& b) {
  if (Path::GetAbsolutePath(a) == Path::GetAbsolutePath(b)) return true;
  boost::system::error_code ec;
  return boost::filesystem::equivalent(a, b, ec) && !ec;
}

// Copies a test case line by line, every line whole and ended, pointing its first session-profile
// reference at `profile`. False when the source cannot be opened; a target that cannot be opened gets
// nothing. Throws CCommandErrorException naming a link out of the library at either end.
bool CopyTestCase(const std::string& from, const std::string& to, const std::string& profile) {
  RefuseLinkOutOfLibrary(from);
  std::ifstream in(from);
  if (!in.is_open()) return false;
  LibraryWrite write(to);
  std::ofstream out(to, std::ios::trunc);
  bool rewritten = false;
  for (std::string line; std::getline(in, line);) {
    if (!rewritten && line.find(kProfileBodyEnd) != std::string::npos) {
      const std::size_t start = line.find(kProfileBodyStart);
      if (start != std::string::npos) {
        line = line.substr(0, start) + kProfileBodyStart + TemplateLibrary::kProfileProjectFolder + "/" +
               profile + kProfileBodyEnd;
        rewritten = true;
      }
    }
    if (out.is_open()) out << line << '\n';
  }
  out.close();
  if (out.good()) write.Done();
  return true;
}

// The ".tcl" companion of a test case replaces the one beside its copy. Only the file name's extension
// is changed, so that a dot in a folder name never leads elsewhere.
void CopyTclCompanion(const std::string& testCase, const std::string& copy) {
  if (Path::GetExtension(testCase).empty()) return;
  const std::string companion = Path::ChangeExtension(testCase, ".tcl");
  if (!boost::filesystem::exists(companion)) return;
  RefuseLinkOutOfLibrary(companion);
  ReplaceFile(companion, Path::ChangeExtension(copy, ".tcl"));
}

}  // namespace

int CExternalDeviceSyncMapCommand::ParseSessionType(const std::string& file) {
  std::ifstream in(file);
  if (!in.is_open()) return -1;
  char buffer[1024];
  while (in.good()) {
    in.getline(buffer, sizeof buffer);
    // A line that did not fit fails the stream: its first 1023 characters are still looked at.
    std::streamsize length = in.gcount();
    if (length > 0 && !in.fail() && !in.eof()) --length;  // the line end
    const std::string line(buffer, static_cast<std::size_t>(length));
    if (line.find(kSessionTypeMark) == std::string::npos) continue;
    if (line.find("telnet") != std::string::npos) return SessionTypes::TELNET;
    if (line.find("ssh") != std::string::npos) return SessionTypes::SSH;
    return -1;
  }
  return -1;
}

void CExternalDeviceSyncMapCommand::SyncTestcase(const std::string& deviceType) {
  if (!CheckTypeName(deviceType)) return;
  const std::string folder = CExternalDeviceOption::GetDutTypePath(deviceType);
  if (folder.empty()) {
    EDC_LOG_WARN("There's no external device type: " << deviceType);
    return;
  }
  for (uint8_t c = 0; c <= CExternalDeviceOption::CUSTOM10; ++c) {
    CExternalDeviceCommandConfig* config = CExternalDeviceOption::GetCommandConfig(deviceType, c);
    if (config == nullptr || config->GetHasFixedTestCase()) continue;
    const std::string testCase = config->GetTestCaseFileName();
    if (testCase.empty()) continue;
    const uint64_t time = LastWriteTime(testCase);
    if (time == config->GetLastWriteTime()) continue;
    // Without a session type the file is looked at again at the next sync.
    const int sessionType = ParseSessionType(testCase);
    if (sessionType < 0) continue;
    config->SetSessionType(static_cast<uint8_t>(sessionType));

    const std::string copy = Path::JoinPath(folder, Path::GetFileName(testCase));
    if (IsSameFile(copy, testCase)) {
      config->SetLastWriteTime(time);
      continue;
    }
    const std::string profile = TemplateLibrary::ProfilePrefix(sessionType) + deviceType;
    if (!CopyTestCase(testCase, copy, profile)) continue;
    config->SetLastWriteTime(time);
    CopyTclCompanion(testCase, copy);
  }
}

void CExternalDeviceSyncMapCommand::SyncSessionProfile(const std::string& deviceType) {
  if (!CheckTypeName(deviceType)) return;
  CExternalDeviceTypeConfig* type = CExternalDeviceOption::GetDutTypeConfig(deviceType);
  if (type == nullptr) {
    EDC_LOG_WARN("There's no ExternalDeviceTypeConfig object for external device type: " << deviceType);
    return;
  }
  const auto& refs = type->GetConstSessionProfileRef();
  if (refs.IsEmpty()) return;
  auto& times = type->GetSessionProfileRefLastWriteTime();
  std::map<int, std::set<std::string>> changed;
  for (std::size_t i = 0; i < refs.Count(); ++i) {
    const std::string profile = refs.GetAt(i);
    // An empty entry names no profile: the validation of the add command lets it through and the
    // mapping file leaves it out.
    if (profile.empty()) continue;
    const uint64_t stored = i < times.Count() ? times.GetAt(i) : 0;
    const uint64_t time = LastWriteTime(profile);
    if (time != stored) {
      const int sessionType = ParseSessionType(profile);
      if (sessionType >= 0) {
        changed[sessionType].insert(profile);
      } else {
        EDC_LOG_WARN("Can't find session profile type in " << profile);
      }
    }
    // Recorded whatever was found, so that a profile without a type waits until it changes.
    while (times.Count() < i) times.Add(0);
    if (times.Count() == i) {
      times.Add(time);
    } else {
      times.SetAt(i, time);
    }
  }
  for (const auto& entry : changed) {
    const char* prefix = TemplateLibrary::ProfilePrefix(entry.first);
    if (prefix == nullptr) continue;
    SyncSessionProfileType(CExternalDeviceOption::GetAbsoluteSessionProfile(deviceType, prefix),
                           entry.second);
  }
}

void CExternalDeviceSyncMapCommand::SyncSessionProfileType(const std::string& target,
                                                           const std::set<std::string>& sources) {
  // Nothing is read from or written to outside the library through its own files.
  RefuseLinkOutOfLibrary(target);
  for (const std::string& path : sources) RefuseLinkOutOfLibrary(path);
  XmlLibraryHold hold;
  ProfileDocument doc(hold, target);
  if (!doc.Parsed()) {
    EDC_USER_LOG_WARN("Parse from session profile file: " << target << " failed, error: " << doc.Error());
    return;
  }
  const XmlCh itemName("item");
  DOMElement* prompts = nullptr;
  std::set<std::string> existing;
  int highest = 0;
  if (SeekNode(doc.Root(), "prompts", prompts)) {
    GetPromptSet(prompts, existing, highest);
  } else {
    DOMElement* terminal = nullptr;
    if (!SeekNode(doc.Root(), "TerminalProperties", terminal)) {
      DOMElement* session = nullptr;
      if (!SeekNode(doc.Root(), "sessionProperties", session)) {
        EDC_USER_LOG_WARN("Parse from session profile file: "
                          << target << " failed, error: Can't find SessionTemplate node");
        return;
      }
      terminal = doc.Doc()->createElement(XmlCh("TerminalProperties"));
      session->appendChild(terminal);
    }
    prompts = doc.Doc()->createElement(XmlCh("prompts"));
    terminal->appendChild(prompts);
    prompts->setAttribute(XmlCh("inherit"), XmlCh("false"));
  }

  // Numbered in a wider type, so that a source of huge prompt numbers cannot overflow the count.
  long long number = highest;
  for (const std::string& path : sources) {
    ProfileDocument source(hold, path);
    if (!source.Parsed()) {
      EDC_USER_LOG_WARN("Sync from session profile file: " << path << " failed, error: " << source.Error());
      continue;
    }
    DOMElement* sourcePrompts = nullptr;
    if (!SeekNode(source.Root(), "prompts", sourcePrompts)) continue;
    try {
      for (DOMNode* child = sourcePrompts->getFirstChild(); child != nullptr;
           child = child->getNextSibling()) {
        if (!IsElementNamed(child, itemName)) continue;
        std::string name;
        std::string content;
        if (!GetItemContent(child, name, content) || content.empty() || existing.count(content) != 0)
          continue;
        // The target's set stays as read: a prompt new to it is added once per source item carrying it.
        DOMElement* item = doc.Doc()->createElement(itemName);
        prompts->appendChild(item);
        const xercesc::DOMNamedNodeMap* attributes = child->getAttributes();
        for (XMLSize_t i = 0; attributes != nullptr && i < attributes->getLength(); ++i) {
          const DOMNode* attribute = attributes->item(i);
          item->setAttribute(attribute->getNodeName(), attribute->getNodeValue());
        }
        item->setAttribute(XmlCh("name"), XmlCh("prompt" + std::to_string(++number)));
        DOMElement* text = doc.Doc()->createElement(XmlCh("Content"));
        item->appendChild(text);
        text->setTextContent(Utf16(content).get());
      }
    } catch (const xercesc::DOMException& e) {
      EDC_LOG_WARN("xerces DOMException code is: " << e.code);
    } catch (...) {
      // The rest of this source is skipped; what it added stays.
    }
  }
  LibraryWrite write(target);
  doc.Save(target);
  write.Done();
}

bool CExternalDeviceSyncMapCommand::SeekNode(DOMNode* node, const std::string& name, DOMElement*& out) {
  if (node == nullptr || node->getNodeType() != DOMNode::ELEMENT_NODE) return false;
  const XmlCh wanted(name);
  // Depth first in document order, without recursion: a deeply nested profile cannot exhaust the stack.
  // Only elements are looked into.
  DOMNode* current = node;
  while (current != nullptr) {
    if (current->getNodeType() == DOMNode::ELEMENT_NODE) {
      if (xercesc::XMLString::equals(current->getNodeName(), wanted.get())) {
        out = static_cast<DOMElement*>(current);
        return true;
      }
      if (current->getFirstChild() != nullptr) {
        current = current->getFirstChild();
        continue;
      }
    }
    while (current != node && current->getNextSibling() == nullptr) current = current->getParentNode();
    if (current == node) break;
    current = current->getNextSibling();
  }
  return false;
}

bool CExternalDeviceSyncMapCommand::GetItemContent(DOMNode* node, std::string& name, std::string& content) {
  name.clear();
  if (node == nullptr || node->getNodeType() != DOMNode::ELEMENT_NODE) return false;
  name = Utf8(static_cast<DOMElement*>(node)->getAttribute(XmlCh("name")));
  const XmlCh contentName("Content");
  for (DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
    if (!IsElementNamed(child, contentName)) continue;
    content = Utf8(child->getTextContent());
    return true;
  }
  return false;
}

bool CExternalDeviceSyncMapCommand::GetPromptSet(DOMElement* element, std::set<std::string>& contents,
                                                 int& highest) {
  highest = 0;
  if (element == nullptr || element->getNodeType() != DOMNode::ELEMENT_NODE) return false;
  const XmlCh itemName("item");
  const std::string prefix = "prompt";
  try {
    for (DOMNode* child = element->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
      if (!IsElementNamed(child, itemName)) continue;
      std::string name;
      std::string content;
      if (GetItemContent(child, name, content)) contents.insert(content);
      int number = 0;
      if (name.compare(0, prefix.size(), prefix) == 0 &&
          boost::conversion::try_lexical_convert(name.substr(prefix.size()), number) && number > highest) {
        highest = number;
      }
    }
  } catch (...) {
    // What was gathered before stands.
  }
  return true;
}

void CExternalDeviceSyncMapCommand::DoRun() {
  EDC_LOG_DEBUG(GetName() << "::DoRun: Begin.");
  CExternalDeviceOption* options = CExternalDeviceOption::GetCurrentOptionObject();
  if (options == nullptr) return;
  for (CScriptable* obj : options->GetObjects(CExternalDeviceTypeConfig::CLASS_ID)) {
    auto* type = dynamic_cast<CExternalDeviceTypeConfig*>(obj);
    if (type == nullptr) continue;
    const std::string deviceType = type->GetExternalDeviceType();
    if (!CheckTypeName(deviceType)) continue;
    SyncTestcase(deviceType);
    SyncSessionProfile(deviceType);
  }
  RunSaveMapping();
  EDC_LOG_DEBUG(GetName() << "::DoRun: End.");
}

}  // namespace configurator
}  // namespace kel
