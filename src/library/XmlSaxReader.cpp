// SAX reading of the mapping files: ParseWithHandler and the SaxReader behind it.
#include "library/XmlFileConfig.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <string>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLExceptMsgs.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "frame/Logging.h"
#include "library/XmlFileConfigInternal.h"

using namespace xercesc;

namespace kel {
namespace configurator {

namespace {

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

// A local file as LocalFileInputSource reads it (the same system id, so the same base for references and
// the same texts in errors, and the same bytes), with two system calls fewer per file: no size query, and
// no read again once the end has been met. A load reads a thousand such files.
class LocalFileSource : public LocalFileInputSource {
 public:
  explicit LocalFileSource(const XMLCh* path) : LocalFileInputSource(path) {}

  BinInputStream* makeStream() const override {
    char* path = XMLString::transcode(getSystemId(), getMemoryManager());
    const int fd = path != nullptr ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
    XMLString::release(&path, getMemoryManager());
    // No stream is how the library's own source tells that the file cannot be opened.
    if (fd < 0) return nullptr;
    return new (getMemoryManager()) Stream(fd);
  }

 private:
  class Stream : public BinInputStream {
   public:
    explicit Stream(int fd) : m_fd(fd) {}
    ~Stream() override { ::close(m_fd); }
    XMLFilePos curPos() const override { return m_pos; }
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
      if (m_atEnd) return 0;
      for (;;) {
        const ssize_t got = ::read(m_fd, toFill, maxToRead);
        if (got < 0 && errno == EINTR) continue;
        // What the library's own stream throws on a failed read.
        if (got < 0)
          ThrowXMLwithMemMgr(XMLPlatformUtilsException, XMLExcepts::File_CouldNotReadFromFile,
                             XMLPlatformUtils::fgMemoryManager);
        m_atEnd = got == 0;
        m_pos += static_cast<XMLFilePos>(got);
        return static_cast<XMLSize_t>(got);
      }
    }
    const XMLCh* getContentType() const override { return nullptr; }

   private:
    int m_fd;
    XMLFilePos m_pos = 0;
    bool m_atEnd = false;
  };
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

}  // namespace

void XmlFileConfig::XmlSAXErrHandler::fatalError(const SAXParseException& exc) {
  EDC_LOG_WARN("Fatal Error: " << XmlToString(exc.getMessage()) << " at line: " << exc.getLineNumber());
  if (m_stop.stopped) return;
  m_stop.stopped = true;
  m_stop.line = exc.getLineNumber();
  m_stop.reason = XmlToString(exc.getMessage());
}

bool XmlFileConfig::ParseWithHandler(HandlerBase* handler, const std::string& path, XmlReadStop* stop) {
  SaxReader reader;
  return reader.Parse(handler, path, stop);
}

struct XmlFileConfig::SaxReader::Parts {
  Parts() : limits(std::string()) {
    // Validation only against a grammar the file brings: without one every element would be reported
    // undeclared, and those errors are ignored anyway.
    parser.setValidationScheme(SAXParser::Val_Auto);
    // The mapping files use no namespaces; processing them costs a tenth of the parse.
    parser.setDoNamespaces(false);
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
    if (!path.empty() && path[0] == '/') {
      // What parse(path) does with an absolute path, which names no URL scheme: a local file source.
      XmlCh systemId(path);
      const LocalFileSource source(systemId);
      parser.parse(source);
    } else {
      parser.parse(path.c_str());
    }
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

}  // namespace configurator
}  // namespace kel
