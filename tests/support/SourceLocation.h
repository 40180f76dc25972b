#pragma once
// Reading back the location a validation error names ("<file>.cpp:<line>"), so that a test can check the
// place is real: the file is one of the plug-in's sources and the line is where the error is reported.
#include <filesystem>
#include <fstream>
#include <string>

namespace edc_test_support {

// The text of the line `location` names in the plug-in's sources (below src/), or a text saying why there
// is none.
inline std::string SourceLineAt(const std::string& location) {
  const std::string::size_type colon = location.rfind(':');
  if (colon == std::string::npos) return "no line number in \"" + location + "\"";
  const std::string file = location.substr(0, colon);
  int line = 0;
  try {
    line = std::stoi(location.substr(colon + 1));
  } catch (const std::exception&) {
    return "no line number in \"" + location + "\"";
  }
  namespace fs = std::filesystem;
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(std::string(EDC_SOURCE_DIR) + "/src")) {
    if (entry.path().filename() != file) continue;
    std::ifstream in(entry.path());
    std::string text;
    for (int i = 0; i < line && std::getline(in, text); ++i) {
    }
    return in ? text : file + " has no line " + std::to_string(line);
  }
  return "no source file " + file;
}

}  // namespace edc_test_support
