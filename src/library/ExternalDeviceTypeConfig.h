#pragma once
// One device type of the template library: its folder's name, its session-profile references and, as
// children, one command config per command type. A child of the options object, rebuilt from the mapping
// files with every project and never saved. Used under the task hold.
#include <cstdint>
#include <string>
#include <vector>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"
#include "kelhost/CollectionProperty.h"
#include "library/ChildIndex.h"
#include "library/ConfigBase.h"

namespace kel {
namespace configurator {

class CExternalDeviceCommandConfig;

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h). SessionProfileRef and
// SessionProfileRefLastWriteTime are parallel lists: entry i of the times is the last-write time of session
// profile i. IsVirtualMachine is true only for the built-in "VMachine" type, which has no folder and no
// mapping file.
#define EDC_TYPE_CONFIG_PROPERTIES(VALUE, LIST)                                                        \
  VALUE(ExternalDeviceType, PROP_EXTERNAL_DEVICE_TYPE, std::string, 0x31003002,                        \
        State("External Device Type", ""), {}, {})                                                     \
  LIST(SessionProfileRef, PROP_SESSION_PROFILE_REF, std::string, 0x31003003,                           \
       Config("Session profile reference file", "", "0"), {}, {})                                      \
  LIST(SessionProfileRefLastWriteTime, PROP_SESSION_PROFILE_REF_LAST_WRITE_TIME, uint64_t, 0x31003004, \
       State("The Reference Session Profile's Last Write Time", "0", "0"), {}, {})                     \
  VALUE(IsVirtualMachine, PROP_IS_VIRTUAL_MACHINE, bool, 0x31003005,                                   \
        Sparse("If the external device is a virtual machine", "false", "1", "state", "none",           \
               Flags("true", "true", "true", "false", "false")),                                       \
        {}, {})

class EDC_API CExternalDeviceTypeConfig : public ConfigBase {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31003000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x31003001;
  EDC_PROPERTY_MEMBERS(EDC_TYPE_CONFIG_PROPERTIES)

  CExternalDeviceTypeConfig() : m_mappingRevision(NextMappingRevision()) {}
  ~CExternalDeviceTypeConfig() override = default;

  // Attached to its options object: makes the fixed connect and disconnect command configs, then one for
  // every other command type. Keeps the look-up of command configs in step with the children.
  void OnRelationModified(::kel::framework::RelationType rel, ::kel::framework::CScriptable* other,
                          bool added) override;
  // A new name is told to the options object, which finds types by name.
  void OnPropertyModified(::kel::framework::Property& prop) override;
  // Told by a command config whose command type changed.
  void OnCommandRetyped(CExternalDeviceCommandConfig* command);

  // Changes with everything the type's mapping file is written from: its name and profile references,
  // which command configs it has, in which order, and their properties. No two states of any type config
  // have the same revision, so a save can tell a mapping file it wrote for this state.
  uint64_t GetMappingRevision() const { return m_mappingRevision; }
  // Told by a command config whose properties changed, and by this object's own changes.
  void OnMappingChanged() { m_mappingRevision = NextMappingRevision(); }
  // A "SessionProfilerRef" element: "filePath" and "lastWriteTime" append one session-profile reference.
  // A time that is not a number throws CKelRunTimeError.
  void AddAttrs(AttrList attrs) override;

  // The first command config of that command type that is not being deleted, or null.
  CExternalDeviceCommandConfig* GetCommandConfig(uint8_t commandType) const;
  // Every command config of that command type, in child order.
  std::vector<CExternalDeviceCommandConfig*> GetCommandConfigs(uint8_t commandType) const {
    return m_commands.All(commandType);
  }
  std::size_t CountCommandConfigs(uint8_t commandType) const { return m_commands.Count(commandType); }
  // The test case to run for a command: a fixed one as stored, a mapped one looked for by its file name in
  // this type's folder; empty when unmapped.
  std::string GetTemplateFileName(uint8_t commandType) const;

  bool SetAppTemplatePath(const std::string& path) {
    m_appTemplatePath = path;
    return true;
  }
  // Kept only when it names an existing folder.
  void SetTestCaseFolder(const std::string& folder);
  const std::string& GetTestCaseFolder() const { return m_testCaseFolder; }
  void NewEDCommandTemplateConfigInstance(const std::string& name) { (void)name; }

 private:
  void CreateCommandConfigs();
  static uint64_t NextMappingRevision();

  std::string m_appTemplatePath;
  std::string m_testCaseFolder;
  // The command-config children by Command.
  SmallChildIndex<CExternalDeviceCommandConfig, uint8_t> m_commands;
  uint64_t m_mappingRevision;
};

}  // namespace configurator
}  // namespace kel
