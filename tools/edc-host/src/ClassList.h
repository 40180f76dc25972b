#pragma once
// `edc-host classes [CLASS...]`: what a project or sequence file can name, read from the loaded plug-in's
// meta-data. Without names it lists every command class that can be created; with names, those classes.
#include <string>
#include <vector>

namespace edc_host {

class Console;

// Returns the exit status (2 for an unknown class name).
int ListClasses(const std::vector<std::string>& names, Console& console);

}  // namespace edc_host
