#include "library/XmlFileConfig.h"

#include <algorithm>
#include <boost/filesystem.hpp>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

#include <xercesc/framework/LocalFileFormatTarget.hpp>
#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLMsgLoader.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "frame/Logging.h"
#include "kelhost/Exceptions.h"

using namespace xercesc;

namespace kel {
namespace configurator {

XmlCh::XmlCh(const std::string& text) : m_text(XMLString::transcode(text.c_str())) {}

XmlCh::~XmlCh() { XMLString::release(&m_text); }

std::string XmlToString(const XMLCh* text) {
  if (text == nullptr) return std::string();
  // ASCII is the same in every local code page; only other text needs the transcoder, which costs more
  // than the rest of a mapping file's reading.
  std::size_t length = 0;
  while (text[length] != 0 && text[length] < 0x80) ++length;
  if (text[length] == 0) return std::string(text, text + length);
  char* narrow = XMLString::transcode(text);
  std::string result = narrow != nullptr ? narrow : "";
  XMLString::release(&narrow);
  return result;
}

namespace {

// A document may name outside resources (a DTD, an entity, a schema); reading them would let a library
// file pull in any local file or URL. None is resolved: with the library's own resolution off, no source
// means the reference cannot be opened, which ends the read like a missing file. A Warn line names the
// file and the reference.
class RefusingEntityResolver : public XMLEntityResolver {
 public:
  explicit RefusingEntityResolver(const std::string& path) : m_path(path) {}
  void SetFile(const std::string& path) { m_path = path; }

  InputSource* resolveEntity(XMLResourceIdentifier* resource) override {
    // An outside DTD comes as an entity too.
    const char* what =
        resource != nullptr && resource->getResourceIdentifierType() == XMLResourceIdentifier::ExternalEntity
            ? "outside DTD or entity"
            : "outside schema";
    EDC_LOG_WARN(m_path << ": the " << what << " '"
                        << XmlToString(resource != nullptr ? resource->getSystemId() : nullptr)
                        << "' is not read");
    return nullptr;
  }

 private:
  std::string m_path;
};

// The limits every parse of a file runs under; outlives the parse it is applied to.
class ParseLimits {
 public:
  explicit ParseLimits(const std::string& path) : m_resolver(path) {
    m_security.setEntityExpansionLimit(kXmlEntityExpansionLimit);
  }
  void SetFile(const std::string& path) { m_resolver.SetFile(path); }

  // Also starts a new count of entity expansions.
  void Apply(SAXParser& parser) {
    parser.setLoadExternalDTD(false);
    parser.setLoadSchema(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setXMLEntityResolver(&m_resolver);
    parser.setSecurityManager(&m_security);
  }

  void Apply(DOMConfiguration* config) {
    config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
    config->setParameter(XMLUni::fgXercesLoadSchema, false);
    config->setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    config->setParameter(XMLUni::fgXercesEntityResolver, static_cast<XMLEntityResolver*>(&m_resolver));
    config->setParameter(XMLUni::fgXercesSecurityManager, &m_security);
  }

 private:
  RefusingEntityResolver m_resolver;
  SecurityManager m_security;
};

void WarnExpansionLimit(const std::string& path) {
  EDC_LOG_WARN(path << ": more than " << kXmlEntityExpansionLimit
                    << " entity references to expand; the file is read only up to there");
}

// The library's text for an expansion beyond the bound; the DOM builder reports that error by text only.
std::string ExpansionLimitText() {
  std::unique_ptr<XMLMsgLoader> loader(XMLPlatformUtils::loadMsgSet(XMLUni::fgXMLErrDomain));
  XMLCh text[512];
  if (loader == nullptr || !loader->loadMsg(XMLErrs::EntityExpansionLimitExceeded, text, 511,
                                            std::to_string(kXmlEntityExpansionLimit).c_str())) {
    return std::string();
  }
  return XmlToString(text);
}

// The scanner turns a library exception met during the parse (a file that cannot be opened, bytes that
// cannot be transcoded) into a fatal error; it is raised again here so that the parse fails instead of
// passing for an empty document.
class CheckedSaxParser : public SAXParser {
 public:
  CheckedSaxParser() : SAXParser(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr) {}
  void SetFile(const std::string& path) { m_path = path; }

  void error(const unsigned int errCode, const XMLCh* const msgDomain,
             const XMLErrorReporter::ErrTypes errType, const XMLCh* const errorText,
             const XMLCh* const systemId, const XMLCh* const publicId, const XMLFileLoc lineNum,
             const XMLFileLoc colNum) override {
    // Such errors are reported in the exception domain, apart from the well-formedness errors.
    const bool fromException =
        errType == XMLErrorReporter::ErrType_Fatal && XMLString::equals(msgDomain, XMLUni::fgExceptDomain);
    if (fromException) {
      throw SAXParseException(errorText, publicId, systemId, lineNum, colNum,
                              XMLPlatformUtils::fgMemoryManager);
    }
    if (errCode == XMLErrs::EntityExpansionLimitExceeded &&
        XMLString::equals(msgDomain, XMLUni::fgXMLErrDomain))
      WarnExpansionLimit(m_path);
    SAXParser::error(errCode, msgDomain, errType, errorText, systemId, publicId, lineNum, colNum);
  }

 private:
  std::string m_path;
};

// Passes every document event to the caller's handler and keeps the line of the last one, so that a read
// ended by the handler's own exception can still say where it stopped.
class LineTrackingHandler : public DocumentHandler {
 public:
  explicit LineTrackingHandler(DocumentHandler* target) : m_target(target) {}

  XMLFileLoc Line() const { return m_line; }

  void characters(const XMLCh* const chars, const XMLSize_t length) override {
    Track();
    m_target->characters(chars, length);
  }
  void endDocument() override { m_target->endDocument(); }
  void endElement(const XMLCh* const name) override {
    Track();
    m_target->endElement(name);
  }
  void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override {
    m_target->ignorableWhitespace(chars, length);
  }
  void processingInstruction(const XMLCh* const target, const XMLCh* const data) override {
    Track();
    m_target->processingInstruction(target, data);
  }
  void resetDocument() override { m_target->resetDocument(); }
  void setDocumentLocator(const Locator* const locator) override {
    m_locator = locator;
    m_target->setDocumentLocator(locator);
  }
  void startDocument() override { m_target->startDocument(); }
  void startElement(const XMLCh* const name, AttributeList& attrs) override {
    Track();
    m_target->startElement(name, attrs);
  }

 private:
  void Track() {
    if (m_locator != nullptr) m_line = m_locator->getLineNumber();
  }

  DocumentHandler* m_target;
  const Locator* m_locator = nullptr;
  XMLFileLoc m_line = 0;
};

// Adds one to the library's count. The first start also takes a count that is given back only when the
// process ends: starting the library from nothing (transcoding service, message loaders) costs more than
// reading a whole library of mapping files, and every load would pay it again when nothing else held it.
void StartLibrary() {
  static const struct ProcessHold {
    ProcessHold() { XMLPlatformUtils::Initialize(); }
    ~ProcessHold() { XMLPlatformUtils::Terminate(); }
  } hold;
  XMLPlatformUtils::Initialize();
}

// The refusal of a file over kMaxDomFileBytes, in the form of the other parse failures; empty when the
// file may be parsed. Only a regular file has a size to go by: anything else, or a file that cannot be
// looked at, is left to the parser, which reports it as before.
std::string OversizeText(const std::string& path) {
  boost::system::error_code ec;
  if (!boost::filesystem::is_regular_file(path, ec) || ec) return std::string();
  const std::uintmax_t size = boost::filesystem::file_size(path, ec);
  if (ec || size <= kMaxDomFileBytes) return std::string();
  return "\nError during parsing: '" + path + "': the file is larger than " +
         std::to_string(kMaxDomFileBytes / (1024 * 1024)) + " MiB, the most a session profile may hold";
}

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

void XmlFileConfig::XmlSAXErrHandler::fatalError(const SAXParseException& exc) {
  EDC_LOG_WARN("Fatal Error: " << XmlToString(exc.getMessage()) << " at line: " << exc.getLineNumber());
  if (m_stop.stopped) return;
  m_stop.stopped = true;
  m_stop.line = exc.getLineNumber();
  m_stop.reason = XmlToString(exc.getMessage());
}

XmlFileConfig::~XmlFileConfig() { ReleaseParser(); }

void XmlFileConfig::ReleaseParser() {
  if (m_parser == nullptr) return;
  m_parser->release();
  m_parser = nullptr;
  // The builder held the library up for its documents.
  XMLPlatformUtils::Terminate();
}

bool XmlFileConfig::InitXmlPlatform() {
  try {
    StartLibrary();
  } catch (const XMLException& exc) {
    std::cout << "Error during initialization! :\n" << XmlToString(exc.getMessage()) << "\n";
    return false;
  }
  return true;
}

void XmlFileConfig::TerminateXmlPlatform() { XMLPlatformUtils::Terminate(); }

bool XmlFileConfig::ParseWithHandler(HandlerBase* handler, const std::string& path, XmlReadStop* stop) {
  SaxReader reader;
  return reader.Parse(handler, path, stop);
}

struct XmlFileConfig::SaxReader::Parts {
  Parts() : limits(std::string()) {
    // Validation only against a grammar the file brings: without one every element would be reported
    // undeclared, and those errors are ignored anyway.
    parser.setValidationScheme(SAXParser::Val_Auto);
    parser.setDoNamespaces(true);
  }
  ParseLimits limits;
  CheckedSaxParser parser;
};

XmlFileConfig::SaxReader::SaxReader() : m_parts(std::make_unique<Parts>()) {}

XmlFileConfig::SaxReader::~SaxReader() = default;

bool XmlFileConfig::SaxReader::Parse(HandlerBase* handler, const std::string& path, XmlReadStop* stop) {
  CheckedSaxParser& parser = m_parts->parser;
  m_parts->limits.SetFile(path);
  m_parts->limits.Apply(parser);
  parser.SetFile(path);
  XmlSAXErrHandler errHandler;
  LineTrackingHandler tracker(handler);
  parser.setDocumentHandler(handler != nullptr ? &tracker : nullptr);
  parser.setErrorHandler(&errHandler);
  // Neither handler outlives this call.
  struct Detach {
    SAXParser& parser;
    ~Detach() {
      parser.setDocumentHandler(nullptr);
      parser.setErrorHandler(nullptr);
    }
  } detach{parser};
  std::string failure;
  try {
    parser.parse(path.c_str());
  } catch (const XMLException& exc) {
    failure = XmlToString(exc.getMessage());
    EDC_LOG_ERROR("Exception message is: " << failure);
  } catch (const SAXParseException& exc) {
    failure = XmlToString(exc.getMessage());
    EDC_LOG_ERROR("Exception message is: " << failure);
  } catch (const std::exception& exc) {
    failure = exc.what();
    EDC_LOG_ERROR("Unexpected Exception in SaxParser");
  } catch (...) {
    failure = "unexpected exception";
    EDC_LOG_ERROR("Unexpected Exception in SaxParser");
  }
  if (stop != nullptr) {
    *stop = errHandler.Stop();
    if (!failure.empty()) *stop = XmlReadStop{true, tracker.Line(), failure};
  }
  return failure.empty();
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

bool XmlFileConfig::ParseDomFile(const std::string& path, DOMDocument*& doc, std::string& errorText) {
  try {
    StartLibrary();
  } catch (const XMLException& exc) {
    errorText = "Error during initialization! :" + XmlToString(exc.getMessage());
    return false;
  }
  const std::string oversize = OversizeText(path);
  if (!oversize.empty()) {
    errorText = oversize;
    doc = nullptr;
    return false;
  }
  DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(XmlCh("LS"));
  if (impl == nullptr) {
    errorText = "\nUnexpected exception during parsing: '" + path;
    return false;
  }
  ReleaseParser();
  m_parser = static_cast<DOMImplementationLS*>(impl)->createLSParser(
      DOMImplementationLS::MODE_SYNCHRONOUS, nullptr, XMLPlatformUtils::fgMemoryManager, nullptr);
  // Held by the builder until it is released, for the documents it owns.
  XMLPlatformUtils::Initialize();

  DOMConfiguration* config = m_parser->getDomConfig();
  config->setParameter(XMLUni::fgDOMNamespaces, false);
  config->setParameter(XMLUni::fgXercesSchema, false);
  config->setParameter(XMLUni::fgXercesSchemaFullChecking, false);
  config->setParameter(XMLUni::fgDOMValidateIfSchema, true);
  config->setParameter(XMLUni::fgDOMDatatypeNormalization, true);

  ParseLimits limits(path);
  limits.Apply(config);
  DOMCountErrorHandler errHandler;
  config->setParameter(XMLUni::fgDOMErrorHandler, &errHandler);
  // The builder outlives this call; it must not keep pointers to the handler and limits.
  struct Detach {
    DOMConfiguration* config;
    ~Detach() {
      config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(nullptr));
      config->setParameter(XMLUni::fgXercesEntityResolver, static_cast<XMLEntityResolver*>(nullptr));
      config->setParameter(XMLUni::fgXercesSecurityManager, static_cast<SecurityManager*>(nullptr));
    }
  } detach{config};
  try {
    m_parser->resetDocumentPool();
    doc = m_parser->parseURI(path.c_str());
  } catch (const XMLException& exc) {
    errorText = "\nError during parsing: '" + path + "Exception message is: " + XmlToString(exc.getMessage());
    return false;
  } catch (const DOMException& exc) {
    errorText = "\nDOM Error during parsing: '" + path + "DOMException code is:  " + std::to_string(exc.code);
    XMLCh message[2048];
    if (DOMImplementation::loadDOMExceptionMsg(exc.code, message, 2047)) {
      errorText += "Message is: " + XmlToString(message);
    }
    return false;
  } catch (...) {
    errorText = "\nUnexpected exception during parsing: '" + path;
    return false;
  }
  // The library reports a broken or missing file through the handler, not by throwing; a half-read tree
  // must not pass for the profile.
  if (errHandler.HasFatalError() || doc == nullptr) {
    if (errHandler.HasFatalError() && errHandler.FatalMessage() == ExpansionLimitText())
      WarnExpansionLimit(path);
    errorText = "\nError during parsing: '" + path + "Exception message is: " + errHandler.FatalMessage();
    doc = nullptr;
    return false;
  }
  return true;
}

bool DOMCountErrorHandler::handleError(const DOMError& domError) {
  if (domError.getSeverity() == DOMError::DOM_SEVERITY_FATAL_ERROR && !m_hasFatal) {
    m_hasFatal = true;
    m_fatalMessage = XmlToString(domError.getMessage());
  }
  return true;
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
