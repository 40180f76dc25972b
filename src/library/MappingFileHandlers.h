#pragma once
// SAX document handlers of the two mapping files. Each element is handled by itself; nothing is kept
// between elements. The caller creates a handler, passes it to XmlFileConfig::ParseWithHandler and destroys
// it afterwards; used under the task hold.
#include <string>

#include <xercesc/sax/HandlerBase.hpp>

#include "library/ConfigBase.h"
#include "library/ExternalDeviceCommandConfig.h"

namespace kel {
namespace configurator {

class CExternalDeviceOption;
class CExternalDeviceTypeConfig;

// The attributes of an element as (name, value) pairs in document order.
ConfigBase::AttrList ToAttrList(xercesc::AttributeList& attrs);

// A mapping file's reader acts on its elements only; parse errors are reported by the parse itself.
class MappingElementHandler : public xercesc::HandlerBase {
 public:
  void startDocument() override {}
  void endDocument() override {}
  void endElement(const XMLCh* const) override {}
  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException&) override {}
  void fatalError(const xercesc::SAXParseException&) override {}
};

// Reads CommandAliasConfig.xml into the alias configs of an options object, which must outlive the parse.
class AliasFileParserHandler : public MappingElementHandler {
 public:
  explicit AliasFileParserHandler(CExternalDeviceOption* options) : m_options(options) {}

  void startElement(const XMLCh* const name, xercesc::AttributeList& attrs) override;

 private:
  CExternalDeviceOption* m_options;
};

// Reads one type's CommandMap.xml into that type config, which must outlive the parse and keep its name
// during it.
class CmdMapFileParserHandler : public MappingElementHandler {
 public:
  explicit CmdMapFileParserHandler(CExternalDeviceTypeConfig* typeConfig);
  // With the type's folder, CExternalDeviceCommandConfig::TypeFolderOf(typeConfig), known already.
  CmdMapFileParserHandler(CExternalDeviceTypeConfig* typeConfig, const std::string& typeFolder);

  void startElement(const XMLCh* const name, xercesc::AttributeList& attrs) override;

 private:
  CExternalDeviceTypeConfig* m_typeConfig;
  // Where the type's relative test cases are looked for.
  CExternalDeviceCommandConfig::Folder m_typeFolder;
  // The attribute value at hand; its storage serves every element of the file.
  std::string m_value;
};

}  // namespace configurator
}  // namespace kel
