// Xerces SAX2 into XmlElement trees. The bytes are read here and handed over from memory, so the parser
// never opens a path or a URL itself; outside entities and DTDs are neither resolved nor loaded.
#include "testcase/XmlTree.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

using namespace xercesc;

namespace vantor_agent {

namespace {

constexpr std::size_t kMaxDepth = 32;
constexpr XMLSize_t kEntityExpansionLimit = 1000;

// The library is started once and kept: starting it costs more than reading a test case.
void StartXerces() {
  static std::once_flag once;
  std::call_once(once, [] { XMLPlatformUtils::Initialize(); });
}

// UTF-16 of the library to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8(const XMLCh* text, XMLSize_t length) {
  std::string out;
  out.reserve(length);
  for (XMLSize_t i = 0; i < length; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Utf8(const XMLCh* text) {
  return text == nullptr ? std::string() : Utf8(text, XMLString::stringLen(text));
}

// What the handler refuses, thrown through the parser.
struct Refusal {
  int line;
  std::string text;
};

class TreeBuilder : public DefaultHandler {
 public:
  explicit TreeBuilder(XmlDocument& doc) : m_doc(doc) {}

  // No outside entity is opened: with the library's own resolution off, no source means none is read.
  InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override { return nullptr; }

  void setDocumentLocator(const Locator* const locator) override { m_locator = locator; }

  void startDTD(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
    throw Refusal{line(), "a DOCTYPE is not allowed here"};
  }

  void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                    const Attributes& attrs) override {
    if (m_open.size() >= kMaxDepth) {
      throw Refusal{line(), "elements nested deeper than " + std::to_string(kMaxDepth)};
    }
    XmlElement element;
    element.name = Utf8(qname);
    element.line = line();
    for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
      element.attributes.emplace_back(Utf8(attrs.getQName(i)), Utf8(attrs.getValue(i)));
    }
    element.textBegin = m_doc.text.size();
    m_open.push_back(std::move(element));
  }

  void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
    XmlElement element = std::move(m_open.back());
    m_open.pop_back();
    element.textEnd = m_doc.text.size();
    if (m_open.empty()) {
      m_doc.root = std::move(element);
    } else {
      m_open.back().children.push_back(std::move(element));
    }
  }

  void characters(const XMLCh* const chars, const XMLSize_t length) override {
    if (!m_open.empty()) m_doc.text += Utf8(chars, length);
  }

  void fatalError(const SAXParseException& exc) override {
    throw Refusal{static_cast<int>(exc.getLineNumber()), Utf8(exc.getMessage())};
  }
  void error(const SAXParseException& exc) override { fatalError(exc); }
  void warning(const SAXParseException&) override {}

 private:
  int line() const { return m_locator != nullptr ? static_cast<int>(m_locator->getLineNumber()) : 0; }

  XmlDocument& m_doc;
  const Locator* m_locator = nullptr;
  std::vector<XmlElement> m_open;
};

std::string Where(const std::string& name, int line) {
  return line > 0 ? name + " line " + std::to_string(line) : name;
}

}  // namespace

const std::string* XmlElement::attribute(const std::string& key) const {
  for (const auto& [k, v] : attributes) {
    if (k == key) return &v;
  }
  return nullptr;
}

XmlDocument ParseXml(const std::string& bytes, const std::string& name) {
  StartXerces();
  XmlDocument doc;
  doc.name = name;
  std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
  reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
  reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, false);
  reader->setFeature(XMLUni::fgXercesSchema, false);
  reader->setFeature(XMLUni::fgXercesLoadSchema, false);
  reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
  reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
  SecurityManager security;
  security.setEntityExpansionLimit(kEntityExpansionLimit);
  reader->setProperty(XMLUni::fgXercesSecurityManager, &security);
  TreeBuilder builder(doc);
  reader->setContentHandler(&builder);
  reader->setErrorHandler(&builder);
  reader->setLexicalHandler(&builder);
  reader->setEntityResolver(&builder);
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), name.c_str(), false);
  try {
    reader->parse(source);
  } catch (const Refusal& refusal) {
    throw XmlError(Where(name, refusal.line) + ": " + refusal.text);
  } catch (const SAXParseException& exc) {
    throw XmlError(Where(name, static_cast<int>(exc.getLineNumber())) + ": " + Utf8(exc.getMessage()));
  } catch (const XMLException& exc) {
    throw XmlError(name + ": " + Utf8(exc.getMessage()));
  }
  if (doc.root.name.empty()) throw XmlError(name + ": no document element");
  return doc;
}

std::string ReadXmlFile(const std::string& path, const std::string& name) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw XmlError(name + ": cannot be read: " + std::strerror(errno));
  std::string bytes;
  char buffer[64 * 1024];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxXmlFileBytes) {
      throw XmlError(name + ": larger than " + std::to_string(kMaxXmlFileBytes / 1024) +
                     " KiB, the most it may hold");
    }
  }
  if (in.bad()) throw XmlError(name + ": cannot be read: " + std::strerror(errno));
  return bytes;
}

}  // namespace vantor_agent
