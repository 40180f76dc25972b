// The hardening every parse of a file runs under: no outside resources, bounded entity expansion.
#include "library/XmlFileConfigInternal.h"

#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "frame/Logging.h"
#include "library/XmlFileConfig.h"

using namespace xercesc;

namespace kel {
namespace configurator {

// Puts SAX and DOM parses under the same limits: references that lead out of the file are refused
// with a log line, and entity expansion is capped. ParseLimits lends its own resolver and security
// manager by pointer, so a path given to SetFile names the file in later refusals.
InputSource* RefusingEntityResolver::resolveEntity(XMLResourceIdentifier* resource) {
  // An outside DTD comes as an entity too.
  const char* what =
      resource != nullptr && resource->getResourceIdentifierType() == XMLResourceIdentifier::ExternalEntity
          ? "outside DTD or entity"
          : "outside schema";
  // A null resource is still logged, as a schema with an empty name.
  EDC_LOG_WARN(m_path << ": the " << what << " '"
                      << XmlToString(resource != nullptr ? resource->getSystemId() : nullptr)
                      << "' is not read");
  return nullptr;
}

ParseLimits::ParseLimits(const std::string& path) : m_resolver(path) {
  m_security.setEntityExpansionLimit(kXmlEntityExpansionLimit);
}

void ParseLimits::Apply(SAXParser& parser) {
  parser.setLoadExternalDTD(false);
  parser.setLoadSchema(false);
  parser.setDisableDefaultEntityResolution(true);
  parser.setXMLEntityResolver(&m_resolver);
  // Needed before each file of a reused parser: two files with 600 references each pass the limit
  // of 1000 only when counted apart.
  parser.setSecurityManager(&m_security);
}

void ParseLimits::Apply(DOMConfiguration* config) {
  config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
  config->setParameter(XMLUni::fgXercesLoadSchema, false);
  config->setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, true);
  // The parameter travels as an untyped pointer, so it must already point to the base type the
  // library reads back.
  config->setParameter(XMLUni::fgXercesEntityResolver, static_cast<XMLEntityResolver*>(&m_resolver));
  config->setParameter(XMLUni::fgXercesSecurityManager, &m_security);
}

// Only logs; the parser's own error ends the read. The 1001st reference triggers it.
void WarnExpansionLimit(const std::string& path) {
  EDC_LOG_WARN(path << ": more than " << kXmlEntityExpansionLimit
                    << " entity references to expand; the file is read only up to there");
}

}  // namespace configurator
}  // namespace kel
