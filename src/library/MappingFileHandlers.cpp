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
    : m_typeConfig(typeConfig),
      m_typeFolder(typeConfig != nullptr ? CExternalDeviceCommandConfig::TypeFolderOf(typeConfig)
                                         : std::string()) {}

void CmdMapFileParserHandler::startElement(const XMLCh* const name, xercesc::AttributeList& attrs) {
  if (m_typeConfig == nullptr) return;
  if (xercesc::XMLString::equals(name, u"SessionProfilerRef")) {
    m_typeConfig->AddAttrs(ToAttrList(attrs));
    return;
  }
  if (!xercesc::XMLString::equals(name, u"Command")) return;
  ConfigBase::AttrList list = ToAttrList(attrs);
  int8_t type = -1;
  bool hasType = false;
  for (const auto& attr : list) {
    if (attr.first != "type") continue;
    hasType = true;
    type = CommandTypes::GetCmdType(attr.second);
    break;
  }
  if (!hasType || type < 0) return;
  CExternalDeviceCommandConfig* command = m_typeConfig->GetCommandConfig(static_cast<uint8_t>(type));
  if (command == nullptr) {
    command = dynamic_cast<CExternalDeviceCommandConfig*>(
        CScriptableCreator::Create(CExternalDeviceCommandConfig::CLASS_ID, m_typeConfig));
  }
  if (command != nullptr) command->AddAttrs(list, m_typeFolder);
}

}  // namespace configurator
}  // namespace kel
