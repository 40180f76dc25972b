#pragma once
// Small helpers shared by the options and library suites: a temporary folder and scoped environment
// variables.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "kelhost/Environment.h"
#include "kelhost/Logger.h"

namespace edc_test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "edc-options-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Root() const { return m_root; }
  std::string Path(const std::string& rel) const { return rel.empty() ? m_root : m_root + "/" + rel; }

  // Writes `text` to `rel`, creating its folders; returns the full path.
  std::string Write(const std::string& rel, const std::string& text) const {
    const std::string full = Path(rel);
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << text;
    return full;
  }
  std::string MakeDir(const std::string& rel) const {
    std::filesystem::create_directories(Path(rel));
    return Path(rel);
  }
  std::string Read(const std::string& rel) const { return ReadFile(Path(rel)); }

  static std::string ReadFile(const std::string& full) {
    std::ifstream in(full, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string m_root;
};

// Sets (or, with nullopt, removes) an environment variable for the scope and restores it after.
class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const std::optional<std::string>& value) : m_name(name) {
    std::string old;
    if (kel::framework::EnvGet(name, old) == 0) m_old = old;
    Apply(value);
  }
  ~ScopedEnv() { Apply(m_old); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Apply(const std::optional<std::string>& value) {
    if (value) {
      kel::framework::EnvSet(m_name, *value);
    } else {
      kel::framework::EnvUnset(m_name);
    }
  }
  std::string m_name;
  std::optional<std::string> m_old;
};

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
