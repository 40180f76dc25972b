#pragma once
// What the profile targets share: the XML library held up for the whole process, and a parse that gives
// back the count it added, so that each input leaves the count as it found it.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "library/XmlFileConfig.h"

namespace edc_fuzz {

inline void StartProfileTarget() {
  QuietLogging();
  if (!kel::configurator::XmlFileConfig::InitXmlPlatform()) std::abort();
}

// The document of `path`, owned by `config`; null when it does not parse.
inline xercesc::DOMDocument* ParseProfile(kel::configurator::XmlFileConfig& config, const std::string& path) {
  xercesc::DOMDocument* doc = nullptr;
  std::string error;
  const bool parsed = config.ParseDomFile(path, doc, error);
  kel::configurator::XmlFileConfig::TerminateXmlPlatform();  // the parse's count, as SaveDoc would take it
  return parsed ? doc : nullptr;
}

}  // namespace edc_fuzz
