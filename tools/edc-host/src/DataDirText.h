#pragma once
// "${dataDir}" in the values of the project and sequence files stands for the run's data folder, so a file
// can name paths in the library the run uses (the demo's temporary copy, for one).
#include <string>

#include "ProjectFile.h"
#include "SequenceFile.h"

namespace edc_host {

// Replaces every "${dataDir}" in `text` by `dataDir`.
std::string ExpandDataDir(const std::string& text, const std::string& dataDir);
// The same in every setting, property value and list item of both files.
void ExpandDataDir(ProjectInput& project, SequenceInput& sequence, const std::string& dataDir);

}  // namespace edc_host
