#pragma once
// The host's well-known folders. Each is what the host shell set, else its environment variable, else a
// default: common data from KEL_COMMON_DATA_PATH (default empty); template root from KEL_TEMPLATE_ROOT
// (default common data + "/Templates", empty when common data is); install path from KEL_INSTALL_PATH
// (default the folder of the running program).
#include <string>

namespace kel {
namespace framework {

// Static, thread-safe. The environment is read at each call, so a later set or change is seen.
class CKelSystem {
 public:
  static std::string GetApplicationCommonDataPath();
  static std::string GetTemplateRootPath();
  static std::string GetApplicationInstallPath();

  // An empty text removes what was set, so the environment applies again.
  static void SetApplicationCommonDataPath(const std::string& path);
  static void SetTemplateRootPath(const std::string& path);
  static void SetApplicationInstallPath(const std::string& path);
  static void ResetPaths();
};

}  // namespace framework
}  // namespace kel
