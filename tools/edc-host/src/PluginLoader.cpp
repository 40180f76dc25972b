/*
 * Locates the plug-in library, loads it and calls its registration entry point. Both entry points
 * are looked up before registration, so a library lacking either is refused without having been
 * registered.
 */
#include "PluginLoader.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "InputError.h"
#include "kelhost/Dll.h"
#include "kelhost/TaskManager.h"

namespace edc_host {

std::string PluginPath(const std::string& option) {
  if (!option.empty()) return option;
  if (const char* env = std::getenv("EDC_PLUGIN"); env && *env) return env;
  char buf[4096];
  // readlink adds no terminator, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string("./edc-host");
  const auto slash = exe.rfind('/');
  const std::string bin = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
  // With the program at /opt/edc/bin/edc-host this gives
  // /opt/edc/bin/../lib/libdevice_configurator.so.
  return bin + "/../lib/libdevice_configurator.so";
}

void LoadAndRegisterPlugin(const std::string& path) {
  std::string error;
  kel::framework::DllHandle lib = kel::framework::DllOpen(path, error);
  if (!lib) throw InputError(path, 0, 0, "cannot load the plug-in: " + error);
  auto* reg = reinterpret_cast<int (*)()>(kel::framework::DllSymbol(lib, "PluginRegister", &error));
  if (!reg) throw InputError(path, 0, 0, "not a plug-in: " + error);
  if (!kel::framework::DllSymbol(lib, "PluginUnregister", &error))
    throw InputError(path, 0, 0, "not a plug-in: " + error);
  int rc = 0;
  {
    // The hold covers just the call and is released before the result is checked.
    kel::framework::CTaskHold hold;
    rc = reg();
  }
  if (rc != 0) throw std::runtime_error("PluginRegister of " + path + " returned " + std::to_string(rc));
}

}  // namespace edc_host
