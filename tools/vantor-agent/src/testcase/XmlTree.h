#pragma once
// The agent's XML reading: a whole file into a small tree of elements that know their line, read with
// Xerces under the hardening the plug-in's library uses, and stricter: a test case or a session profile
// has no use for a DTD, so a document that carries one is refused, and nothing outside the file is read.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vantor_agent {

// A file that cannot be read or is not well-formed XML; the text names the file and, where known, the line.
class XmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct XmlElement {
  std::string name;
  int line = 0;                                                 // of the end of its start tag
  std::vector<std::pair<std::string, std::string>> attributes;  // in document order
  std::vector<XmlElement> children;                             // elements only
  std::size_t textBegin = 0, textEnd = 0;                       // its text content within XmlDocument::text

  // The value of attribute `key`, or null.
  const std::string* attribute(const std::string& key) const;
};

struct XmlDocument {
  std::string name;  // the file's name in texts
  XmlElement root;
  std::string text;  // all character data in document order

  // The element's text content: its own text and that of the elements inside it, in document order.
  std::string textOf(const XmlElement& element) const {
    return text.substr(element.textBegin, element.textEnd - element.textBegin);
  }
};

// The most a test case or a session profile may hold.
constexpr std::size_t kMaxXmlFileBytes = 1024 * 1024;

// The bytes of the file at `path`, at most kMaxXmlFileBytes; `name` is how texts call it.
std::string ReadXmlFile(const std::string& path, const std::string& name);
// Parses `bytes` as a document called `name`.
XmlDocument ParseXml(const std::string& bytes, const std::string& name);

}  // namespace vantor_agent
