#pragma once
// Places of the template library under the host's common data folder. Paths are built with Path::JoinPath
// each time, so a changed common data folder is seen at once. Static and thread-safe.
#include <string>

#include "kelhost/KelSystem.h"
#include "kelhost/Path.h"

namespace kel {
namespace configurator {

class TemplateLibrary {
 public:
  static constexpr const char kTestCaseRoot[] = "/Templates/ExternalDevice/Quorvel/test_cases";
  static constexpr const char kTelnetConnection[] =
      "/Templates/ExternalDevice/EDCScript/Vexor/telnetconnection.vxtc";
  static constexpr const char kSshConnection[] =
      "/Templates/ExternalDevice/EDCScript/Vexor/sshconnection.vxtc";
  static constexpr const char kStopConnection[] =
      "/Templates/ExternalDevice/EDCScript/Vexor/stopconnection.vxtc";
  static constexpr const char kAliasFile[] = "CommandAliasConfig.xml";
  static constexpr const char kCommandMapFile[] = "CommandMap.xml";
  // A type's own session profiles are these prefixes + type name + ".vxsp"; the generic ones the prefixes
  // alone. Test cases name their profile by project path, below kProfileProjectFolder.
  static constexpr const char kTelnetProfilePrefix[] = "common_telnet_";
  static constexpr const char kSshProfilePrefix[] = "common_ssh_";
  static constexpr const char kProfileProjectFolder[] = "/Quorvel/session_profiles";
  // The prefixes of the profiles every type has, telnet first.
  static constexpr const char* kProfilePrefixes[] = {kTelnetProfilePrefix, kSshProfilePrefix};

  // The profile prefix of a session type (EnumSessionType): telnet 0, SSH 1; null for the others.
  static const char* ProfilePrefix(int sessionType) {
    if (sessionType == 0) return kTelnetProfilePrefix;
    if (sessionType == 1) return kSshProfilePrefix;
    return nullptr;
  }

  static std::string CommonData() { return framework::CKelSystem::GetApplicationCommonDataPath(); }
  // Holds CommandAliasConfig.xml and one folder per device type.
  static std::string TestCaseRoot() { return framework::Path::JoinPath(CommonData(), kTestCaseRoot); }
  static std::string TypeFolder(const std::string& type) {
    return framework::Path::JoinPath(CommonData(), std::string(kTestCaseRoot) + "/" + type);
  }
  // One of the fixed connect and disconnect test cases above.
  static std::string FixedTestCase(const char* relative) {
    return framework::Path::JoinPath(CommonData(), relative);
  }
};

}  // namespace configurator
}  // namespace kel
