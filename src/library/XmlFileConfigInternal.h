#pragma once
// What the files of XmlFileConfig share among themselves: starting the library, and the hardening every
// parse of a file runs under. Not for use outside src/library.
#include <string>

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>

namespace kel {
namespace configurator {

// Adds one to the library's count. The first start also takes a count that is given back only when the
// process ends: starting the library from nothing (transcoding service, message loaders) costs more than
// reading a whole library of mapping files, and every load would pay it again when nothing else held it.
void StartLibrary();

// A document may name outside resources (a DTD, an entity, a schema); reading them would let a library
// file pull in any local file or URL. None is resolved: with the library's own resolution off, no source
// means the reference cannot be opened, which ends the read like a missing file. A Warn line names the
// file and the reference.
class RefusingEntityResolver : public xercesc::XMLEntityResolver {
 public:
  explicit RefusingEntityResolver(const std::string& path) : m_path(path) {}
  void SetFile(const std::string& path) { m_path = path; }

  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override;

 private:
  std::string m_path;
};

// The limits every parse of a file runs under; outlives the parse it is applied to.
class ParseLimits {
 public:
  explicit ParseLimits(const std::string& path);
  void SetFile(const std::string& path) { m_resolver.SetFile(path); }

  // Also starts a new count of entity expansions.
  void Apply(xercesc::SAXParser& parser);
  void Apply(xercesc::DOMConfiguration* config);

 private:
  RefusingEntityResolver m_resolver;
  xercesc::SecurityManager m_security;
};

// The Warn line of a file that met the bound on entity expansions.
void WarnExpansionLimit(const std::string& path);

}  // namespace configurator
}  // namespace kel
