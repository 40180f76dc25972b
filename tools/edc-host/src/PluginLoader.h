#pragma once
// Finds, loads and registers the device-configurator plug-in. Loading runs the plug-in's static
// initialisers (its meta-classes); then PluginRegister is called holding the task hold. The library
// stays loaded until the process ends.
#include <string>

namespace edc_host {

// --plugin, else EDC_PLUGIN, else libdevice_configurator.so in the lib folder next to the program's bin.
std::string PluginPath(const std::string& option);

// Throws InputError naming the file when it cannot be loaded or lacks the entry points, std::runtime_error
// when PluginRegister does not return 0.
void LoadAndRegisterPlugin(const std::string& path);

}  // namespace edc_host
