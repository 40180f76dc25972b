#include "library/SettingsFileWriter.h"

#include <fstream>
#include <vector>

#include "frame/Logging.h"
#include "kelhost/IniFile.h"
#include "kelhost/Path.h"
#include "kelhost/StringUtil.h"

using kel::framework::StringUtil;

namespace kel {
namespace configurator {

namespace {

// The writer sees the file exactly as the reader does, or an update found by the reader would be missed here.
bool IsKeyLine(const std::string& line, const std::string& key) {
  std::string name, value;
  return framework::CIniFile::ParseKeyLine(line, name, value) && StringUtil::EqualsNoCase(name, key);
}

}  // namespace

bool WriteSettingsKey(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& value) {
  std::vector<std::string> lines;
  if (framework::Path::Exists(file)) {
    // An existing file that cannot be read must not be replaced by what little was read of it.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      EDC_USER_LOG_ERROR("Failed while writing to edcconfig.ini.");
      return false;
    }
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    if (in.bad()) {
      EDC_USER_LOG_ERROR("Failed while writing to edcconfig.ini.");
      return false;
    }
  }

  const std::string keyLine = key + "=" + value;
  std::string content;
  std::string current;
  bool done = false;
  for (const std::string& line : lines) {
    std::string name;
    if (framework::CIniFile::ParseSectionHeader(line, name)) {
      content += line + "\n";
      current = name;
      if (!done && StringUtil::EqualsNoCase(current, section)) {
        std::string existing;
        if (!framework::CIniFile::GetKey(file, section, key, "", existing)) content += keyLine + "\n";
        done = true;
      }
    } else if (StringUtil::EqualsNoCase(current, section) && IsKeyLine(line, key)) {
      content += keyLine + "\n";
      done = true;
    } else {
      content += line + "\n";
    }
  }
  if (!done) content += "\n[" + section + "]\n" + keyLine + "\n";

  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    EDC_USER_LOG_ERROR("Failed while writing to edcconfig.ini.");
    return false;
  }
  out << content;
  out.close();
  if (!out) {
    EDC_USER_LOG_ERROR("Failed while writing to edcconfig.ini.");
    return false;
  }
  return true;
}

}  // namespace configurator
}  // namespace kel
