#pragma once
// The entry points the host finds by their plain names after loading the library. Both take nothing and
// return 0; the host calls PluginRegister once, on the thread that loads plug-ins.
#define EDC_PLUGIN_EXPORT __attribute__((visibility("default")))

extern "C" {
EDC_PLUGIN_EXPORT int PluginRegister();
EDC_PLUGIN_EXPORT int PluginUnregister();
}

namespace kel {
namespace configurator {

// PluginRegister's work: resources, the Info line, start/stop pairs, the CommandConfigMap relation type,
// the results handler and the clear-results callbacks.
int RegisterPlugin();
// PluginUnregister's work: withdraws the results handler from the result module.
int UnregisterPlugin();

}  // namespace configurator
}  // namespace kel
