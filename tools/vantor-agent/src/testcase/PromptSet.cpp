#include "testcase/PromptSet.h"

#include <algorithm>

#include "testcase/Text.h"

namespace vantor_agent {

namespace {

const XmlElement* SeekNode(const XmlElement& element, const std::string& name) {
  if (element.name == name) return &element;
  for (const XmlElement& child : element.children) {
    if (const XmlElement* found = SeekNode(child, name)) return found;
  }
  return nullptr;
}

}  // namespace

PromptSet PromptSet::load(const std::string& path, const std::string& name) {
  const std::string shown = name.empty() ? path : name;
  return parse(ReadXmlFile(path, shown), shown);
}

PromptSet PromptSet::parse(const std::string& xml, const std::string& name) {
  const XmlDocument doc = ParseXml(xml, name);
  PromptSet set;
  const XmlElement* prompts = SeekNode(doc.root, "prompts");
  if (prompts == nullptr) return set;
  for (const XmlElement& item : prompts->children) {
    if (item.name != "item") continue;
    const auto content = std::find_if(item.children.begin(), item.children.end(),
                                      [](const XmlElement& e) { return e.name == "Content"; });
    if (content == item.children.end()) continue;
    const std::string text = doc.textOf(*content);
    // A blank prompt would be found at the end of any output.
    if (IsBlankText(text)) continue;
    const std::string* itemName = item.attribute("name");
    if (itemName != nullptr && *itemName == "loginPrompt") {
      set.loginPrompt = text;
    } else if (itemName != nullptr && *itemName == "passwordPrompt") {
      set.passwordPrompt = text;
    } else if (std::find(set.prompts.begin(), set.prompts.end(), text) == set.prompts.end()) {
      set.prompts.push_back(text);
    }
  }
  return set;
}

}  // namespace vantor_agent
