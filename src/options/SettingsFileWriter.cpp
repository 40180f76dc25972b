#include "options/SettingsFileWriter.h"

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

const char kTrimmed[] = " \r\n";

// A header holds "[" and, after its first character, "]"; its name lies between the first of each.
bool ParseSectionHeader(const std::string& line, std::string& name) {
  const std::size_t open = line.find('[');
  if (open == std::string::npos || line.find(']', 1) == std::string::npos) return false;
  const std::size_t close = line.find(']');
  name = close > open ? StringUtil::Trim(line.substr(open + 1, close - open - 1), kTrimmed) : std::string();
  return true;
}

bool IsKeyLine(const std::string& line, const std::string& key) {
  const std::size_t eq = line.find('=');
  return eq != std::string::npos &&
         StringUtil::EqualsNoCase(StringUtil::Trim(line.substr(0, eq), kTrimmed), key);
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
    if (ParseSectionHeader(line, name)) {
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
