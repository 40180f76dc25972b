#include "library/MappingFileHandlers.h"

#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/util/XMLString.hpp>

#include "frame/CommandTypes.h"
#include "frame/Logging.h"
#include "kelhost/ScriptableCreator.h"
#include "library/ExternalDeviceCommandAliasConfig.h"
#include "library/ExternalDeviceCommandConfig.h"
#include "library/ExternalDeviceOption.h"
#include "library/ExternalDeviceTypeConfig.h"
#include "library/XmlFileConfig.h"

using ::kel::framework::CScriptableCreator;

namespace kel {
namespace configurator {

ConfigBase::AttrList ToAttrList(xercesc::AttributeList& attrs) {
  ConfigBase::AttrList list;
  list.reserve(attrs.getLength());
  for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
    list.emplace_back(XmlToString(attrs.getName(i)), XmlToString(attrs.getValue(i)));
  }
  return list;
}

namespace {

using CommandAttr = CExternalDeviceCommandConfig::Attr;

// CExternalDeviceCommandConfig::AttrOf of the name as the library gives it, without making a text of it:
// a command map holds a few names, all of them ASCII.
CommandAttr CommandAttrOf(const XMLCh* name) {
  using xercesc::XMLString;
  if (XMLString::equals(name, u"type")) return CommandAttr::Type;
  if (XMLString::equals(name, u"sessionType")) return CommandAttr::SessionType;
  if (XMLString::equals(name, u"template")) return CommandAttr::Template;
  if (XMLString::equals(name, u"lastWriteTime")) return CommandAttr::LastWriteTime;
  return CommandAttr::Other;
}

}  // namespace

void AliasFileParserHandler::startElement(const XMLCh* const name, xercesc::AttributeList& attrs) {
  if (!xercesc::XMLString::equals(name, u"CustomizedCommand")) return;
  // Only an element that names its type first is taken.
  if (attrs.getLength() == 0 || !xercesc::XMLString::equals(attrs.getName(0), u"type")) return;
  const std::string typeText = XmlToString(attrs.getValue(static_cast<XMLSize_t>(0)));
  const int8_t type = CommandTypes::GetCmdType(typeText);
  if (type < 0) {
    EDC_LOG_WARN("unknown command type(" << typeText << ") in CommandAliasConfig.xml");
    return;
  }
  auto* alias =
      dynamic_cast<ConfigBase*>(CExternalDeviceOption::GetCommandAliasObject(static_cast<uint8_t>(type)));
  if (alias == nullptr && m_options != nullptr) {
    alias = dynamic_cast<ConfigBase*>(
        CScriptableCreator::Create(CExternalDeviceCommandAliasConfig::CLASS_ID, m_options));
  }
  if (alias != nullptr) alias->AddAttrs(ToAttrList(attrs));
}

CmdMapFileParserHandler::CmdMapFileParserHandler(CExternalDeviceTypeConfig* typeConfig)
    : CmdMapFileParserHandler(typeConfig, typeConfig != nullptr
                                              ? CExternalDeviceCommandConfig::TypeFolderOf(typeConfig)
                                              : std::string()) {}

CmdMapFileParserHandler::CmdMapFileParserHandler(CExternalDeviceTypeConfig* typeConfig,
                                                 const std::string& typeFolder)
    : m_typeConfig(typeConfig), m_typeFolder(CExternalDeviceCommandConfig::FolderAt(typeFolder)) {}

void CmdMapFileParserHandler::startElement(const XMLCh* const name, xercesc::AttributeList& attrs) {
  if (m_typeConfig == nullptr) return;
  if (xercesc::XMLString::equals(name, u"SessionProfilerRef")) {
    m_typeConfig->AddAttrs(ToAttrList(attrs));
    return;
  }
  if (!xercesc::XMLString::equals(name, u"Command")) return;
  // The element's first "type" names the command config it is read into.
  const XMLSize_t count = attrs.getLength();
  XMLSize_t typeAt = 0;
  while (typeAt < count && CommandAttrOf(attrs.getName(typeAt)) != CommandAttr::Type) ++typeAt;
  if (typeAt == count) return;
  AssignXmlText(m_value, attrs.getValue(typeAt));
  const int8_t type = CommandTypes::GetCmdType(m_value);
  if (type < 0) return;
  CExternalDeviceCommandConfig* command = m_typeConfig->GetCommandConfig(static_cast<uint8_t>(type));
  if (command == nullptr) {
    command = dynamic_cast<CExternalDeviceCommandConfig*>(
        CScriptableCreator::Create(CExternalDeviceCommandConfig::CLASS_ID, m_typeConfig));
  }
  if (command == nullptr) return;
  // Then every attribute in document order, as AddAttrs takes them.
  for (XMLSize_t i = 0; i < count; ++i) {
    const CommandAttr attr = CommandAttrOf(attrs.getName(i));
    if (attr == CommandAttr::Other) continue;
    AssignXmlText(m_value, attrs.getValue(i));
    if (!command->ApplyAttr(attr, m_value, &m_typeFolder)) return;
  }
}

}  // namespace configurator
}  // namespace kel
