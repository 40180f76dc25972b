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
