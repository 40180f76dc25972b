// Starting and releasing the XML library for XmlFileConfig.
#include "library/XmlFileConfig.h"

#include <iostream>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include "library/XmlFileConfigInternal.h"

using namespace xercesc;

namespace kel {
namespace configurator {

void StartLibrary() {
  static const struct ProcessHold {
    ProcessHold() { XMLPlatformUtils::Initialize(); }
    ~ProcessHold() { XMLPlatformUtils::Terminate(); }
  } hold;
  XMLPlatformUtils::Initialize();
}

// Releasing the builder also frees the documents it owns, so a tree obtained from ParseDomFile
// must not be used after this object is gone.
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

}  // namespace configurator
}  // namespace kel
