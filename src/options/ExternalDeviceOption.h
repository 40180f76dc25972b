#pragma once
// The per-project options object: the Device Vantor environment (application, Tcl library), the
// enumerations shared by the plug-in (command types, Vantor types), the parent of the device types and
// command aliases, and the static lookups every command uses. The project owns it as its mandatory child;
// used under the task hold, from the thread that changes objects or runs commands.
#include <cstdint>
#include <string>
#include <vector>

#include "frame/CommandTypes.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"
#include "kelhost/Scriptable.h"
#include "library/ChildIndex.h"

struct Tcl_Interp;

namespace kel {
namespace configurator {

class CExternalDeviceCommandAliasConfig;
class CExternalDeviceCommandConfig;
class CExternalDeviceSession;
class CExternalDeviceTypeConfig;

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_OPTION_PROPERTIES(VALUE, LIST)                                                               \
  VALUE(CurrentDeviceVantorType, PROP_CURRENT_DEVICE_VANTOR_TYPE, uint8_t, 0x31001002,                   \
        Option("Current Device Vantor Type", "EXDEVICE_VEXOR"), Enumeration("DeviceVantorTypeEnum"),     \
        Description("Specify the application for device vantor."))                                       \
  VALUE(ApplicationFileName, PROP_APPLICATION_FILE_NAME, std::string, 0x31001003,                        \
        Option("Application File Name", ""), {}, {})                                                     \
  VALUE(Workspace, PROP_WORKSPACE, std::string, 0x31001004, Option("Workspace (OBSOLETED)", ""), {}, {}) \
  VALUE(TclLibPath, PROP_TCL_LIB_PATH, std::string, 0x31001005, Option("TclLibPath", ""), {}, {})

class EDC_API CExternalDeviceOption : public ::kel::framework::CScriptable, public CommandTypes {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31001000;
  EDC_PROPERTY_MEMBERS(EDC_OPTION_PROPERTIES)
  static constexpr ::kel::framework::PropId REL_PARENT_PROJECT = 0x31001001;

  enum DeviceVantorTypeEnum : uint8_t { EXDEVICE_VEXOR = 0 };
  enum EnumFileLocation : uint8_t { LOCALHOST = 0 };

  // The built-in device type of virtual machines, and the test case every command of it runs.
  static constexpr const char kVirtualMachineType[] = "VMachine";
  static constexpr const char kVirtualMachineTestCase[] = "vmachine.vxtc";

  CExternalDeviceOption() = default;
  // Deletes the project's Tcl interpreter.
  ~CExternalDeviceOption() override;

  // Keeps the settings file and the host configuration in step with ApplicationFileName and TclLibPath.
  void OnPropertyModified(::kel::framework::Property& prop) override;
  // Joining a project: aliases, mapping files, Vantor application, Tcl library, the "VMachine" type. Keeps
  // the look-ups of device types and aliases in step with the children.
  void OnRelationModified(::kel::framework::RelationType rel, ::kel::framework::CScriptable* other,
                          bool added) override;
  // Told by a device type whose name changed, and by an alias whose command type changed.
  void OnTypeConfigRenamed(CExternalDeviceTypeConfig* type);
  void OnAliasRetyped(CExternalDeviceCommandAliasConfig* alias);

  // The project's interpreter, made on first demand; null (with `message` set) when it cannot be made.
  // A failed attempt is repeated on the next call. Owned by this object.
  Tcl_Interp* GetTclInterp(std::string& message);
  // Runs a command line and allows it 10 seconds; true when it ended in time, whatever its exit status.
  // A program still running then is terminated.
  bool RunCommand(const std::string& commandLine);
  bool IsEnvChanged() const { return false; }
  bool UpdateDirectoryInfo() { return true; }
  // The text of CurrentDeviceVantorType ("Vexor").
  std::string GetCurrentVantorType() const;

  // --- Lookups over the current project's options object; each gives its empty result without one. ---
  // The first ExternalDeviceOption child of the current active project, or null.
  static CExternalDeviceOption* GetCurrentOptionObject();
  // Folder of the Vantor application file.
  static std::string GetDeviceVantorPath();
  // The Device Vantor script library.
  static std::string GetEdcScriptPath();
  // The template workspace; needs no options object.
  static std::string GetWorkspace_TclStyle();
  // Recorded-test-case folder of a device type, when it exists.
  static std::string GetDutTypePath(const std::string& deviceType);
  // Profile folder joined with prefix + name + ".vxsp"; the file need not exist.
  static std::string GetAbsoluteSessionProfile(const std::string& name, const std::string& prefix);
  // The telnet or SSH profile of a device type, else the shared one, when it exists.
  static std::string GetSessionProfile(const std::string& deviceType, uint8_t sessionType);
  // CommandTypes' lookups, kept for callers that have a project: empty without a current options object.
  // CommandTypeEnum value of a member name (exact), or -1.
  static int8_t GetCmdType(const std::string& text);
  // Member name of a CommandTypeEnum value, or empty.
  static std::string GetCmdTypeName(uint8_t commandType);

  static CExternalDeviceTypeConfig* GetDutTypeConfig(const std::string& deviceType);
  static CExternalDeviceCommandConfig* GetCommandConfig(const std::string& deviceType, uint8_t commandType);
  static ::kel::framework::CScriptable* GetCommandAliasObject(uint8_t commandType);
  static std::string GetCommandAlias(uint8_t commandType);
  // The recorded test case the Device Vantor runs for a command on a device type; empty when unmapped.
  static std::string GetTemplateFileName(const std::string& deviceType, uint8_t commandType);
  static std::string GetTemplateFileName(CExternalDeviceSession* session, uint8_t commandType);

  // The local IPv4 address sent to the Device Vantor: the last interface address that is neither loopback
  // nor ending in ".1"; the previous choice ("0.0.0.0" at first) when none qualifies.
  static std::string GetLocaHostIPAddress();
  // The choosing rule over "address:port" texts in interface order; texts that are not IPv4 are passed over.
  static std::string ChooseLocalAddress(const std::vector<std::string>& addresses,
                                        const std::string& previous);

  // edcconfig.ini under the host's template root; fixed on first use for the life of the process.
  static const std::string& GetSettingsFilePath();

 private:
  bool SetCurrentVantorType();
  std::string GetVexorPathFromEnv();
  bool InitEnvVar();
  void JoinProject();
  void OnApplicationFileNameChanged();
  void OnTclLibPathChanged();

  static std::string m_LocalIpAddress;

  Tcl_Interp* m_tclInterp = nullptr;
  // The device-type and alias children by ExternalDeviceType and CommandType.
  ChildIndex<CExternalDeviceTypeConfig, std::string> m_typeConfigs;
  SmallChildIndex<CExternalDeviceCommandAliasConfig, uint8_t> m_aliases;
};

}  // namespace configurator
}  // namespace kel
