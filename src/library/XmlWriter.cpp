// Making and writing documents: CreateNewDoc, SaveDoc, the attribute order of mapping-file elements and
// the writer that keeps it.
#include "library/XmlFileConfig.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <xercesc/framework/LocalFileFormatTarget.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "frame/Logging.h"
#include "kelhost/Exceptions.h"
#include "library/XmlFileConfigInternal.h"

using namespace xercesc;

namespace kel {
namespace configurator {

namespace {

// Sets a writer parameter only where the writer accepts that value.
void SetIfPossible(DOMConfiguration* config, const XMLCh* name, bool value) {
  if (config->canSetParameter(name, value)) config->setParameter(name, value);
}

const XMLCh kAttributeOrderKey[] = {'e', 'd', 'c', '-', 'o', 'r', 'd', 'e', 'r', 0};

const char* const* AttributeOrderOf(const DOMNode* node) {
  return static_cast<const char* const*>(node->getUserData(kAttributeOrderKey));
}

bool HasOrderedElement(const DOMNode* node) {
  for (const DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
    if (child->getNodeType() == DOMNode::ELEMENT_NODE &&
        (AttributeOrderOf(child) || HasOrderedElement(child))) {
      return true;
    }
  }
  return false;
}

// Writes documents whose elements carry an attribute order, in the library's pretty-printed layout: the
// declaration, one element per line indented by two blanks, a blank line around first-level elements.
class OrderedWriter {
 public:
  explicit OrderedWriter(XMLFormatTarget* target)
      : m_out("UTF-8", "1.0", target, XMLFormatter::NoEscapes, XMLFormatter::UnRep_CharRef) {}

  void Write(const DOMDocument* doc) {
    Raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n");
    if (doc->getDocumentElement() != nullptr) WriteElement(doc->getDocumentElement(), 0);
    Raw("\n");
  }

 private:
  void Raw(const std::string& text) { m_out << XMLFormatter::NoEscapes << XmlCh(text).get(); }

  void Attribute(const DOMAttr* attr) {
    m_out << XMLFormatter::NoEscapes << XmlCh(" ").get() << attr->getName() << XmlCh("=\"").get();
    m_out << XMLFormatter::AttrEscapes << attr->getValue();
    m_out << XMLFormatter::NoEscapes << XmlCh("\"").get();
  }

  void WriteElement(const DOMElement* element, int level) {
    m_out << XMLFormatter::NoEscapes << XmlCh("<").get() << element->getTagName();
    const DOMNamedNodeMap* attrs = element->getAttributes();
    const char* const* order = AttributeOrderOf(element);
    std::vector<const DOMNode*> written;
    for (const char* const* name = order; name != nullptr && *name != nullptr; ++name) {
      const DOMNode* attr = attrs->getNamedItem(XmlCh(*name));
      if (attr == nullptr) continue;
      Attribute(static_cast<const DOMAttr*>(attr));
      written.push_back(attr);
    }
    for (XMLSize_t i = 0; i < attrs->getLength(); ++i) {
      const DOMNode* attr = attrs->item(i);
      if (std::find(written.begin(), written.end(), attr) == written.end()) {
        Attribute(static_cast<const DOMAttr*>(attr));
      }
    }
    if (element->getFirstChild() == nullptr) {
      Raw("/>");
      return;
    }
    Raw(">");
    bool hadElement = false;
    const std::string gap = level == 0 ? "\n\n" : "\n";
    for (const DOMNode* child = element->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
      if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
        Raw(gap + std::string(2 * (level + 1), ' '));
        WriteElement(static_cast<const DOMElement*>(child), level + 1);
        hadElement = true;
      } else if (child->getNodeType() == DOMNode::TEXT_NODE ||
                 child->getNodeType() == DOMNode::CDATA_SECTION_NODE) {
        m_out << XMLFormatter::CharEscapes << child->getNodeValue();
      }
    }
    if (hadElement) Raw(gap + std::string(2 * level, ' '));
    m_out << XMLFormatter::NoEscapes << XmlCh("</").get() << element->getTagName() << XmlCh(">").get();
  }

  XMLFormatter m_out;
};

}  // namespace

void XmlFileConfig::SetAttributeOrder(DOMElement* element, const char* const* names) {
  element->setUserData(kAttributeOrderKey, const_cast<char**>(names), nullptr);
}

void XmlFileConfig::CreateNewDoc(DOMDocument*& doc, DOMElement*& root) {
  EDC_LOG_DEBUG("XmlFileConfig::CreateNewDoc: Begin.");
  try {
    StartLibrary();
  } catch (const XMLException& exc) {
    throw framework::CCommandErrorException(std::string("Error during Xerces-c Initialization.") +
                                            "  Exception message:" + XmlToString(exc.getMessage()));
  }
  DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(XmlCh("Core"));
  if (impl == nullptr) {
    XMLPlatformUtils::Terminate();
    throw framework::CCommandErrorException("DOMImplementationRegistry::getDOMImplementation() return NULL");
  }
  try {
    doc = impl->createDocument(nullptr, XmlCh("Configuration"), nullptr, XMLPlatformUtils::fgMemoryManager);
    root = doc->getDocumentElement();
  } catch (const DOMException& exc) {
    XMLPlatformUtils::Terminate();
    throw framework::CCommandErrorException("DOMException code is:  " + std::to_string(exc.code));
  } catch (...) {
    XMLPlatformUtils::Terminate();
    throw framework::CCommandErrorException("An error occurred creating the document");
  }
  // Held by the document until ReleaseDoc, so that freeing it never outlives the library.
  XMLPlatformUtils::Initialize();
  EDC_LOG_DEBUG("XmlFileConfig::CreateNewDoc: End.");
}

void XmlFileConfig::ReleaseDoc(DOMDocument* doc) {
  if (doc == nullptr) return;
  doc->release();
  XMLPlatformUtils::Terminate();
}

void XmlFileConfig::SaveDoc(DOMDocument* doc, const std::string& path) {
  std::string failure;
  try {
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(XmlCh("LS"));
    if (impl == nullptr) throw std::runtime_error("no LS implementation");
    DOMLSSerializer* writer =
        static_cast<DOMImplementationLS*>(impl)->createLSSerializer(XMLPlatformUtils::fgMemoryManager);
    std::unique_ptr<DOMLSSerializer, void (*)(DOMLSSerializer*)> writerGuard(
        writer, [](DOMLSSerializer* w) { w->release(); });
    DOMLSOutput* output =
        static_cast<DOMImplementationLS*>(impl)->createLSOutput(XMLPlatformUtils::fgMemoryManager);
    std::unique_ptr<DOMLSOutput, void (*)(DOMLSOutput*)> outputGuard(output,
                                                                     [](DOMLSOutput* o) { o->release(); });
    DOMPrintErrorHandler errHandler;
    DOMConfiguration* config = writer->getDomConfig();
    config->setParameter(XMLUni::fgDOMErrorHandler, &errHandler);
    SetIfPossible(config, XMLUni::fgDOMWRTSplitCdataSections, true);
    SetIfPossible(config, XMLUni::fgDOMWRTDiscardDefaultContent, true);
    SetIfPossible(config, XMLUni::fgDOMWRTFormatPrettyPrint, true);
    SetIfPossible(config, XMLUni::fgDOMWRTBOM, false);

    LocalFileFormatTarget target(XmlCh(path).get());
    if (HasOrderedElement(doc)) {
      OrderedWriter(&target).Write(doc);
    } else {
      output->setByteStream(&target);
      // Written, and declared, as UTF-8 whatever the file was read in: UTF-8 holds every character, while
      // Xerces' writers for other encodings can break a CDATA section that holds one they lack (UTF-7 puts a
      // stray character before it), so the same text reads back.
      output->setEncoding(XMLUni::fgUTF8EncodingString);
      if (!writer->write(doc, output)) failure = "An error occurred during save the document" + path;
    }
  } catch (const XMLException& exc) {
    failure =
        "An error occurred during creation of output transcoder. Msg is:" + XmlToString(exc.getMessage());
  } catch (...) {
    failure = "An error occurred during save the document" + path;
  }
  XMLPlatformUtils::Terminate();
  if (!failure.empty()) throw framework::CCommandErrorException(failure);
}

bool DOMPrintErrorHandler::handleError(const DOMError& domError) {
  switch (domError.getSeverity()) {
    case DOMError::DOM_SEVERITY_WARNING:
      std::cerr << "\nWarning Message: ";
      break;
    case DOMError::DOM_SEVERITY_ERROR:
      std::cerr << "\nError Message: ";
      break;
    default:
      std::cerr << "\nFatal Message: ";
      break;
  }
  std::cerr << XmlToString(domError.getMessage()) << std::endl;
  return true;
}

}  // namespace configurator
}  // namespace kel
