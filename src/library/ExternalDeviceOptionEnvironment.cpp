// The options object and its environment: finding the Device Vantor application and the Tcl library,
// the environment variables they set, the project's Tcl interpreter and the programs it runs.
#include <chrono>

#include "environment/ProcessRunner.h"
#include "environment/TclInterp.h"
#include "frame/Logging.h"
#include "kelhost/Environment.h"
#include "kelhost/IniFile.h"
#include "kelhost/KelSystem.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/MetaEnumerationInfo.h"
#include "kelhost/Path.h"
#include "kelhost/StringUtil.h"
#include "library/ExternalDeviceOption.h"
#include "library/ExternalDeviceOptionSettings.h"

namespace kel {
namespace configurator {

using ::kel::framework::CIniFile;
using ::kel::framework::CKelSystem;
using ::kel::framework::KelSystemConfiguration;
using ::kel::framework::Path;
using namespace option_settings;

namespace {

// How long RunCommand lets a program run.
constexpr int kRunCommandBoundSec = 10;
constexpr const char kDefaultVantorFolder[] = "../../Quorvel Device Vantor";
constexpr const char kVantorApplication[] = "Vexor.exe";

constexpr const char kNotConfiguredText[] =
    "Device Vantor application hasn't been configured, it needs to be configured in Tools->Options->Device "
    "Vantor menu ";
constexpr const char kNoSearchPathText[] =
    "Unable to initialize TCL lib path; make sure tclsh is in the search path. External Device Configurator "
    "may not run properly";
constexpr const char kTclNotFoundText[] =
    "Failed to find TCL lib path, Verify that the tcl xx.xx.xx interpreter is installed. To set the correct "
    "Tcl/Tk path select Tools>Options>Tcl/Tk in the Trellimark GUI, browse to your Tcl directory, then click "
    "OK";

}  // namespace

bool CExternalDeviceOption::SetCurrentVantorType() {
  std::string configured;
  CIniFile::GetKey(GetSettingsFilePath(), kSettingsSection, kSettingsAppKey, "", configured);
  if (!configured.empty()) {
    if (Path::FileExists(configured)) {
      SetApplicationFileName(configured);
      return true;
    }
    EDC_LOG_WARN(configured << " doesn't exist");
    return false;
  }

  std::string candidate;
  const std::string installed = Path::JoinPath(
      Path::JoinPath(CKelSystem::GetApplicationInstallPath(), kDefaultVantorFolder), kVantorApplication);
  if (Path::FileExists(installed)) candidate = Path::GetAbsolutePath(installed);
  if (candidate.empty()) candidate = GetVexorPathFromEnv();
  if (candidate.empty()) {
    EDC_LOG_WARN(kNotConfiguredText);
    return false;
  }
  SetApplicationFileName(Path::GetAbsolutePath(candidate));
  EDC_LOG_DEBUG("ExternalDeviceOption: Set application file name from configuration file " << candidate);
  return true;
}

std::string CExternalDeviceOption::GetVexorPathFromEnv() {
  std::string pathVar;
  if (::kel::framework::EnvGet("PATH", pathVar) != 0 || pathVar.empty()) return std::string();
  for (const std::string& entry :
       ::kel::framework::StringUtil::Tokenize(pathVar, std::string(1, Path::kListSeparator))) {
    const std::string file = Path::JoinPath(entry, kVantorApplication);
    if (Path::FileExists(file)) return Path::GetAbsolutePath(file);
  }
  return std::string();
}

bool CExternalDeviceOption::InitEnvVar() {
  std::string found;
  switch (FindTclLibrary(found)) {
    case TclLibSource::HostConfiguration:
    case TclLibSource::ShellOnPath:
      SetTclLibPath(found);
      return true;
    case TclLibSource::TclLibraryEnv:
      SetTclLibPath(found);
      EDC_LOG_INFO("Get Tcl lib path from \"TCL_LIBRARY\" system enviroment. Set TCL lib path to : "
                   << GetTclLibPath());
      return true;
    case TclLibSource::TclLibPathEnv:
      SetTclLibPath(found);
      EDC_LOG_INFO("Get Tcl lib path from \"TCLLIBPATH\" system enviroment. Set TCL lib path to : "
                   << GetTclLibPath());
      return true;
    case TclLibSource::NoSearchPath:
      EDC_LOG_INFO(kNoSearchPathText);
      return false;
    case TclLibSource::None:
      break;
  }
  EDC_LOG_INFO(kTclNotFoundText);
  return false;
}

// --- Tcl ---

Tcl_Interp* CExternalDeviceOption::GetTclInterp(std::string& message) {
  if (m_tclInterp != nullptr) return m_tclInterp;
  std::string tclLibPath = GetTclLibPath();
  std::string vantorPath;
  const std::string application = Path::GetAbsolutePath(GetApplicationFileName());
  const std::size_t slash = application.rfind('/');
  if (slash != std::string::npos) vantorPath = application.substr(0, slash);
  const std::string scriptPath =
      Path::JoinPath(Path::JoinPath(CKelSystem::GetApplicationCommonDataPath(), kScriptLibrary), "Vexor");
  if (!InitTclInterp(m_tclInterp, tclLibPath, vantorPath, scriptPath, message)) m_tclInterp = nullptr;
  return m_tclInterp;
}

bool CExternalDeviceOption::RunCommand(const std::string& commandLine) {
  ACE_Process process;
  int error = 0;
  if (SpawnCommandLine(process, commandLine, error) == ACE_INVALID_PID) {
    EDC_LOG_WARN("Failed to start the command " << commandLine << "; error: " << error);
    return false;
  }
  if (WaitForExit(process, std::chrono::seconds(kRunCommandBoundSec))) return true;
  EDC_LOG_WARN("Command " << commandLine << " still running after timeout; terminating it now.");
  TerminateAndReap(process);
  return false;
}

std::string CExternalDeviceOption::GetCurrentVantorType() const {
  const ::kel::framework::MetaEnumerationInfo* e =
      GetMetaClassStatic().FindEnumeration("DeviceVantorTypeEnum");
  if (e == nullptr) return std::string();
  // The member name, as the command-type lookups give theirs.
  const auto& names = e->GetValueToStringMap();
  const auto it = names.find(GetCurrentDeviceVantorType());
  return it == names.end() ? std::string() : it->second;
}

}  // namespace configurator
}  // namespace kel
