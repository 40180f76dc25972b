#pragma once
// The template workspace: the host's common data folder joined with "/Templates/ExternalDevice". The file
// servers serve it and the options object hands it to the Device Vantor and the Tcl interpreter.
#include <string>

namespace kel {
namespace configurator {

// Read anew at each call: the host may set the common data folder later.
std::string TemplateWorkspacePath();

}  // namespace configurator
}  // namespace kel
