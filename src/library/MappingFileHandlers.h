#pragma once
// SAX document handlers of the two mapping files. Each element is handled by itself; nothing is kept
// between elements. The caller creates a handler, passes it to XmlFileConfig::ParseWithHandler and destroys
// it afterwards; used under the task hold.
#include <string>

#include <xercesc/sax/HandlerBase.hpp>

#include "library/ConfigBase.h"

namespace kel {
namespace configurator {

class CExternalDeviceOption;
class CExternalDeviceTypeConfig;

// The attributes of an element as (name, value) pairs in document order.
ConfigBase::AttrList ToAttrList(xercesc::AttributeList& attrs);

// Reads CommandAliasConfig.xml into the alias configs of an options object, which must outlive the parse.
class AliasFileParserHandler : public xercesc::HandlerBase {
 public:
  explicit AliasFileParserHandler(CExternalDeviceOption* options) : m_options(options) {}

  void startDocument() override {}
  void endDocument() override {}
  void endElement(const XMLCh* const) override {}
  void startElement(const XMLCh* const name, xercesc::AttributeList& attrs) override;
  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException&) override {}
  void fatalError(const xercesc::SAXParseException&) override {}

 private:
  CExternalDeviceOption* m_options;
};

// Reads one type's CommandMap.xml into that type config, which must outlive the parse and keep its name
// during it.
class CmdMapFileParserHandler : public xercesc::HandlerBase {
 public:
  explicit CmdMapFileParserHandler(CExternalDeviceTypeConfig* typeConfig);

  void startDocument() override {}
  void endDocument() override {}
  void endElement(const XMLCh* const) override {}
  void startElement(const XMLCh* const name, xercesc::AttributeList& attrs) override;
  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException&) override {}
  void fatalError(const xercesc::SAXParseException&) override {}

 private:
  CExternalDeviceTypeConfig* m_typeConfig;
  // Where the type's relative test cases are looked for.
  std::string m_typeFolder;
};

}  // namespace configurator
}  // namespace kel
