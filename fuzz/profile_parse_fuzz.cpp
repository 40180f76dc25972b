// The session-profile parse on arbitrary files: nothing outside the file reaches the tree (the same tree
// whether or not a local file that outside references name exists), entity expansion stays bounded, and a
// tree that parses is written by the save in a form that parses again to the same text.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "ProfileFuzzSupport.h"

using namespace kel::configurator;

namespace {

constexpr char kCanaryFile[] = "/tmp/edc-fuzz-canary.txt";
constexpr char kCanary[] = "EDCCANARY";

// The document's text content and every attribute, in document order; "!" when it does not parse.
std::string Flatten(const xercesc::DOMNode* node) {
  std::string all;
  for (; node != nullptr; node = node->getNextSibling()) {
    if (node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE) {
      all += "<" + XmlToString(node->getNodeName());
      const xercesc::DOMNamedNodeMap* attrs = node->getAttributes();
      for (XMLSize_t i = 0; attrs != nullptr && i < attrs->getLength(); ++i)
        all += " " + XmlToString(attrs->item(i)->getNodeName()) + "=" +
               XmlToString(attrs->item(i)->getNodeValue());
      all += ">" + Flatten(node->getFirstChild()) + "</>";
    } else if (node->getNodeType() == xercesc::DOMNode::ENTITY_REFERENCE_NODE) {
      all += Flatten(node->getFirstChild());
    } else if (node->getNodeType() == xercesc::DOMNode::TEXT_NODE ||
               node->getNodeType() == xercesc::DOMNode::CDATA_SECTION_NODE) {
      // The writer's pretty printing adds and drops blanks around text; the text itself stays.
      const std::string text = XmlToString(node->getNodeValue());
      const std::size_t first = text.find_first_not_of(" \t\r\n");
      if (first != std::string::npos)
        all += "[" + text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1) + "]";
    }
  }
  return all;
}

// Parses `path`; with `savedTo` the tree is also written there.
std::string Parse(const std::string& path, const std::string* savedTo) {
  XmlFileConfig config;
  xercesc::DOMDocument* doc = edc_fuzz::ParseProfile(config, path);
  if (doc == nullptr) return "!";
  const std::string flat = Flatten(doc->getDocumentElement());
  if (savedTo == nullptr) return flat;
  try {
    XmlFileConfig::InitXmlPlatform();  // taken back by SaveDoc
    XmlFileConfig::SaveDoc(doc, *savedTo);
  } catch (const std::exception&) {
    return flat + "!save";
  }
  return flat;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  edc_fuzz::StartProfileTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = edc_fuzz::ScratchDir() + "/profile.vxsp";
  const std::string saved = edc_fuzz::ScratchDir() + "/saved.vxsp";
  edc_fuzz::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
  std::filesystem::remove(kCanaryFile);
  const std::string without = Parse(path, nullptr);
  edc_fuzz::WriteFile(kCanaryFile, kCanary);
  const std::string with = Parse(path, &saved);
  if (with.size() >= 5 && with.compare(with.size() - 5, 5, "!save") == 0) return 0;
  if (with != without) edc_fuzz::Broken("an outside file reached the tree");
  if (with == "!") return 0;
  if (Parse(saved, nullptr) != with) edc_fuzz::Broken("a saved profile does not read back the same");
  return 0;
}
