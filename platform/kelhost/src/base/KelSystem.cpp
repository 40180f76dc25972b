/*
 * Answers where the common data, template and install folders are. Each getter asks Resolve, which
 * prefers a path stored by the setters, then a non-empty environment variable, and otherwise gives
 * an empty string; the template and install getters add a fallback of their own. The stored paths
 * are shared by the whole process behind one mutex.
 */
#include "kelhost/KelSystem.h"

#include <unistd.h>

#include <mutex>

#include "kelhost/Environment.h"
#include "kelhost/Path.h"

namespace kel {
namespace framework {

namespace {

struct Paths {
  std::mutex mutex;
  std::string commonData;
  std::string templateRoot;
  std::string install;
};

Paths& ThePaths() {
  // Allocated once and not freed, so the paths and their mutex stay usable while other statics are
  // being destroyed.
  static Paths* paths = new Paths();
  return *paths;
}

std::string Resolve(std::string Paths::*member, const char* envName) {
  {
    Paths& paths = ThePaths();
    std::lock_guard<std::mutex> guard(paths.mutex);
    if (!(paths.*member).empty()) return paths.*member;
  }
  std::string value;
  if (EnvGet(envName, value) == 0 && !value.empty()) return value;
  return std::string();
}

void Store(std::string Paths::*member, const std::string& path) {
  Paths& paths = ThePaths();
  std::lock_guard<std::mutex> guard(paths.mutex);
  paths.*member = path;
}

std::string ProgramFolder() {
  char buffer[4096];
  // readlink writes no terminating null, so the string is built from the returned length n.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return std::string();
  return Path::GetDirectoryName(std::string(buffer, static_cast<std::size_t>(n)));
}

}  // namespace

std::string CKelSystem::GetApplicationCommonDataPath() {
  return Resolve(&Paths::commonData, "KEL_COMMON_DATA_PATH");
}

std::string CKelSystem::GetTemplateRootPath() {
  std::string root = Resolve(&Paths::templateRoot, "KEL_TEMPLATE_ROOT");
  if (!root.empty()) return root;
  const std::string data = GetApplicationCommonDataPath();
  return data.empty() ? std::string() : Path::JoinPath(data, "Templates");
}

std::string CKelSystem::GetApplicationInstallPath() {
  std::string install = Resolve(&Paths::install, "KEL_INSTALL_PATH");
  return install.empty() ? ProgramFolder() : install;
}

void CKelSystem::SetApplicationCommonDataPath(const std::string& path) { Store(&Paths::commonData, path); }

void CKelSystem::SetTemplateRootPath(const std::string& path) { Store(&Paths::templateRoot, path); }

void CKelSystem::SetApplicationInstallPath(const std::string& path) { Store(&Paths::install, path); }

void CKelSystem::ResetPaths() {
  // An empty stored path counts as unset in Resolve, so the environment variables apply again.
  Store(&Paths::commonData, std::string());
  Store(&Paths::templateRoot, std::string());
  Store(&Paths::install, std::string());
}

}  // namespace framework
}  // namespace kel
