#pragma once
// A template library in a temporary folder for the library commands: writers of recorded test cases and
// session profiles, a reader of a profile's prompts (real Xerces), and a runner for a command.
#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../options/OptionsFixture.h"
#include "kelhost/Command.h"
#include "library/ExternalDeviceAddNewTypeCommand.h"
#include "library/ExternalDeviceCommandConfig.h"
#include "library/ExternalDeviceTypeConfig.h"
#include "library/XmlFileConfig.h"

namespace edc_test {

// One item of a profile's prompts: every attribute, and the text of its Content.
struct PromptItem {
  std::map<std::string, std::string> attributes;
  std::string content;
  std::string Name() const {
    auto it = attributes.find("name");
    return it == attributes.end() ? std::string() : it->second;
  }
};

class LibraryFixture : public OptionsFixture {
 protected:
  // A type's folder below the test-case root, with an empty mapping.
  std::string MakeType(const std::string& type) const {
    std::filesystem::create_directories(TypeFolder(type));
    return TypeFolder(type);
  }

  // A recorded test case of that session type ("telnet", "ssh" or anything else) whose profile reference
  // names `profile`.
  static std::string TestCaseText(const std::string& sessionType, const std::string& profile = "user") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testCase>\n  <sessionProperties type=\"" +
           sessionType + "\">\n    <sessionProfile>\n      <body>project:/Quorvel/session_profiles/" +
           profile + ".vxsp</body>\n    </sessionProfile>\n  </sessionProperties>\n  <steps/>\n</testCase>\n";
  }

  // A session profile whose prompts hold `items`, each the text inside an item element (attributes
  // included): {"name=\"prompt1\"><Content>a</Content>"} gives <item
  // name="prompt1"><Content>a</Content></item>.
  static std::string ProfileText(const std::string& sessionType, const std::vector<std::string>& items) {
    std::string body;
    for (const std::string& item : items) body += "        <item " + item + "</item>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sessionProfile>\n  <sessionProperties type=\"" +
           sessionType + "\">\n    <TerminalProperties>\n      <prompts inherit=\"false\">\n" + body +
           "      </prompts>\n    </TerminalProperties>\n  </sessionProperties>\n</sessionProfile>\n";
  }
  static std::string Item(const std::string& name, const std::string& content,
                          const std::string& extra = "") {
    return "name=\"" + name + "\"" + extra + "><Content>" + content + "</Content>";
  }

  // `text` followed by blanks up to exactly `size` bytes: a file of any size that is still well formed.
  static std::string PaddedTo(const std::string& text, std::uintmax_t size) {
    return text + std::string(size - text.size(), ' ');
  }
  // How a session profile over the size limit is refused.
  static std::string TooLargeText(const std::string& path) {
    return "\nError during parsing: '" + path +
           "': the file is larger than 16 MiB, the most a session profile may hold";
  }

  std::string Profile(const std::string& fileName) const { return ProfileFolder() + "/" + fileName; }
  std::string WriteProfile(const std::string& fileName, const std::string& text) const {
    return data.Write("Templates/ExternalDevice/Quorvel/session_profiles/" + fileName, text);
  }
  // The generic profiles a new type starts from.
  void WriteGenericProfiles() const {
    WriteProfile("common_telnet_.vxsp", ProfileText("telnet", {Item("prompt1", "#")}));
    WriteProfile("common_ssh_.vxsp", ProfileText("ssh", {Item("prompt1", "$")}));
  }

  // The items of the first prompts element of a profile, read with a parser of the test's own.
  static std::vector<PromptItem> ReadPrompts(const std::string& path) {
    using namespace xercesc;
    std::vector<PromptItem> items;
    XMLPlatformUtils::Initialize();
    {
      XercesDOMParser parser;
      parser.parse(path.c_str());
      DOMDocument* doc = parser.getDocument();
      DOMNodeList* prompts = doc != nullptr ? doc->getElementsByTagName(u"prompts") : nullptr;
      if (prompts != nullptr && prompts->getLength() > 0) {
        for (DOMNode* n = prompts->item(0)->getFirstChild(); n != nullptr; n = n->getNextSibling()) {
          if (n->getNodeType() != DOMNode::ELEMENT_NODE) continue;
          PromptItem item;
          DOMNamedNodeMap* attrs = n->getAttributes();
          for (XMLSize_t i = 0; i < attrs->getLength(); ++i) {
            item.attributes[kel::configurator::XmlToString(attrs->item(i)->getNodeName())] =
                kel::configurator::XmlToString(attrs->item(i)->getNodeValue());
          }
          DOMNodeList* content = static_cast<DOMElement*>(n)->getElementsByTagName(u"Content");
          if (content->getLength() > 0) item.content = Utf8(content->item(0)->getTextContent());
          items.push_back(item);
        }
      }
    }
    XMLPlatformUtils::Terminate();
    return items;
  }
  static std::vector<std::string> Contents(const std::vector<PromptItem>& items) {
    std::vector<std::string> out;
    for (const PromptItem& item : items) out.push_back(item.Name() + "=" + item.content);
    return out;
  }

  // Runs a command of that class to its end after `setup`; its error text, empty when it passed.
  template <typename Command>
  std::string Run(const std::function<void(Command&)>& setup = nullptr) {
    auto* command = dynamic_cast<Command*>(kel::framework::CScriptableCreator::Create(Command::CLASS_ID));
    EXPECT_NE(command, nullptr);
    if (command == nullptr) return "not created";
    if (setup) setup(*command);
    const bool passed = command->Execute(false);
    std::string error = passed ? std::string() : command->GetErrorText();
    if (!passed && error.empty()) error = "failed without a text";
    lastValidation = command->GetValidationContext().GetErrorText();
    command->MarkDelete();
    return error;
  }

  kel::configurator::CExternalDeviceCommandConfig* Command(const std::string& type, uint8_t commandType) {
    return kel::configurator::CExternalDeviceOption::GetCommandConfig(type, commandType);
  }

  // Moves a file's last-write time, so that a sync sees it changed.
  static void Touch(const std::string& path, int seconds) {
    std::filesystem::last_write_time(path,
                                     std::filesystem::last_write_time(path) + std::chrono::seconds(seconds));
  }

  // The project closed and opened again: a fresh join of the same library.
  void Restart() {
    project->MarkDelete();
    project = nullptr;
    CreateProject();
  }

  std::string lastValidation;

 private:
  static std::string Utf8(const XMLCh* text) {
    xercesc::TranscodeToStr utf8(text, "UTF-8");
    return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
  }
};

// A library ready for new types: the generic profiles and the test-case root, and a runner of the add.
class TypeLibraryFixture : public LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    WriteGenericProfiles();
    std::filesystem::create_directories(TestCaseRoot());
  }
  std::string AddType(const std::string& type, const std::string& inherit = "",
                      const std::vector<std::string>& profiles = {}) {
    using Add = kel::configurator::CExternalDeviceAddNewTypeCommand;
    return Run<Add>([&](Add& c) {
      c.SetExternalDeviceType(type);
      c.SetInheritFrom(inherit);
      for (const std::string& p : profiles) c.GetSessionProfileRef().Add(p);
    });
  }
};

}  // namespace edc_test
