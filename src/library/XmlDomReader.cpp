// DOM reading of the session profiles: ParseDomFile with its size bound and its error handler.
#include "library/XmlFileConfig.h"

#include <boost/filesystem.hpp>
#include <memory>
#include <string>

#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLMsgLoader.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "library/XmlFileConfigInternal.h"

using namespace xercesc;

namespace kel {
namespace configurator {

namespace {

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

}  // namespace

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

}  // namespace configurator
}  // namespace kel
