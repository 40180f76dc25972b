#pragma once
// Small helpers shared by the options and library suites: a Tcl installation and the test packages, and Debug
// logging for a scope.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "kelhost/Environment.h"
#include "kelhost/Logger.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace edc_test {

using edc_test_support::ReadFile;
using edc_test_support::TempDir;

using edc_test_support::ScopedEnv;

}  // namespace edc_test

namespace edc_test {

// The Tcl packages "vexor" 1.4 and "edc" 3.4 written for the tests.
inline std::string TestPackageDir(const std::string& name) {
  return std::string(EDC_SOURCE_DIR) + "/tests/options/data/" + name;
}

// A Tcl installation laid out under `dir`: <rel>/bin/tclsh, <rel>/lib/libtcl8.6.so and the script library
// <rel>/lib/tcl8.6 (both links to the system's). Returns the script library's path.
inline std::string MakeFakeTclInstall(const TempDir& dir, const std::string& rel = "tcl") {
  namespace fs = std::filesystem;
  const std::string root = dir.Path(rel);
  fs::create_directories(root + "/bin");
  fs::create_directories(root + "/lib");
  std::ofstream(root + "/bin/tclsh") << "#!/bin/sh\n";
  fs::create_directory_symlink("/usr/share/tcltk/tcl8.6", root + "/lib/tcl8.6");
  fs::create_symlink("/usr/lib/x86_64-linux-gnu/libtcl8.6.so", root + "/lib/libtcl8.6.so");
  return root + "/lib/tcl8.6";
}

// Copies a test package folder ("vexor" or "edc") into `target`/<name>.
inline void InstallTestPackage(const std::string& name, const std::string& target) {
  namespace fs = std::filesystem;
  fs::create_directories(target);
  fs::copy(TestPackageDir(name), target + "/" + name, fs::copy_options::recursive);
}

}  // namespace edc_test

namespace edc_test {

// Lets Debug lines through for the scope, so trace texts can be asserted.
class ScopedDebugLogging {
 public:
  ScopedDebugLogging() : m_old(kel::framework::BLLLoggerFactory::GetInstance()->GetGlobalLevel()) {
    kel::framework::BLLLoggerFactory::GetInstance()->SetGlobalLevel(kel::framework::LogLevel::Debug);
  }
  ~ScopedDebugLogging() { kel::framework::BLLLoggerFactory::GetInstance()->SetGlobalLevel(m_old); }

 private:
  kel::framework::LogLevel m_old;
};

}  // namespace edc_test
