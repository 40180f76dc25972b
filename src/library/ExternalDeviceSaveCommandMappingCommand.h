#pragma once
// Writes the command mapping held in the project (aliases, device types and their command configs) back to
// the template library's mapping files. Made by the host's sequencer or by the library commands and run
// under the task hold.
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "kelhost/Command.h"

namespace kel {
namespace configurator {

class CExternalDeviceTypeConfig;

class EDC_API CExternalDeviceSaveCommandMappingCommand : public ::kel::framework::CCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31034000;

  CExternalDeviceSaveCommandMappingCommand() = default;
  ~CExternalDeviceSaveCommandMappingCommand() override = default;

  // Builds the aliases, device types and command mappings of the current project's options object from
  // the template library's mapping files. A type already loaded is replaced, not merged.
  static void ReadCmdMapFromFile();

 protected:
  // Writes CommandAliasConfig.xml, then the CommandMap.xml of every device type that is not a virtual
  // machine; the first failure fails the command (files written before it stay). A file the last read took
  // only partly is left as it is (a Warn line each), and the command then fails with those reasons after
  // writing the others.
  void DoRun() override;
  // Throw CCommandErrorException when the tree cannot be built.
  void BuildAliasNodeTree(xercesc::DOMDocument* doc, xercesc::DOMElement* root);
  void BuildCommandMapNodeTree(xercesc::DOMDocument* doc, xercesc::DOMElement* root,
                               CExternalDeviceTypeConfig* typeConfig);
};

}  // namespace configurator
}  // namespace kel
