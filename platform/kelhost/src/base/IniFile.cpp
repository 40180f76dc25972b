/*
 * Parses INI text into a list of section names and a flat list of entries, each carrying the
 * section it was found under. Load reads the file and hands its text to LoadFromText, which takes
 * each line as a header, a key line or something to ignore. Lookups then scan those lists in file
 * order, trimming the wanted names and ignoring ASCII case.
 */
#include "kelhost/IniFile.h"

#include <fstream>
#include <sstream>

#include "kelhost/StringUtil.h"

namespace kel {
namespace framework {

namespace {
const char* const kIniTrim = " \t\r\n";
}

bool CIniFile::Load(const std::string& path) {
  // Cleared before the open, so a file that cannot be opened leaves the object empty rather than
  // with its former content.
  m_sections.clear();
  m_entries.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  LoadFromText(text.str());
  return !in.bad();
}

void CIniFile::LoadFromText(const std::string& text) {
  m_sections.clear();
  m_entries.clear();
  // Stays empty until the first header, so keys above it are found under the section name "".
  std::string section;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::string name, key, value;
    if (ParseSectionHeader(line, name)) {
      section = name;
      m_sections.push_back(section);
    } else if (ParseKeyLine(line, key, value)) {
      m_entries.push_back(Entry{section, key, value});
    }
  }
}

bool CIniFile::ParseSectionHeader(const std::string& line, std::string& name) {
  const std::size_t open = line.find('[');
  const std::size_t close = line.find(']');
  // A "]" at the very start or before the "[" gives no name, so such a line is no header.
  if (open == std::string::npos || close == std::string::npos || close < 1 || close < open) return false;
  // With "[ Main ]" open is 0 and close is 7, so the six characters between them are cut out and
  // trimmed to "Main".
  name = StringUtil::Trim(line.substr(open + 1, close - open - 1), kIniTrim);
  return true;
}

bool CIniFile::ParseKeyLine(const std::string& line, std::string& key, std::string& value) {
  // Only the first '=' splits, so "x = a=b" gives key "x" and value "a=b".
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = StringUtil::Trim(line.substr(0, eq), kIniTrim);
  if (key.empty()) return false;
  value = StringUtil::Trim(line.substr(eq + 1), kIniTrim);
  return true;
}

bool CIniFile::GetKey(const std::string& section, const std::string& key, const std::string& defaultValue,
                      std::string& value) const {
  const std::string wantedSection = StringUtil::Trim(section, kIniTrim);
  const std::string wantedKey = StringUtil::Trim(key, kIniTrim);
  // The first match wins: of duplicate keys in a section, or in sections repeated under one name,
  // the earliest counts.
  for (const Entry& e : m_entries) {
    if (StringUtil::EqualsNoCase(e.section, wantedSection) && StringUtil::EqualsNoCase(e.key, wantedKey)) {
      value = e.value;
      return true;
    }
  }
  value = defaultValue;
  return false;
}

std::string CIniFile::GetKey(const std::string& section, const std::string& key,
                             const std::string& defaultValue) const {
  std::string value;
  GetKey(section, key, defaultValue, value);
  return value;
}

bool CIniFile::HasSection(const std::string& section) const {
  const std::string wanted = StringUtil::Trim(section, kIniTrim);
  for (const std::string& s : m_sections) {
    if (StringUtil::EqualsNoCase(s, wanted)) return true;
  }
  return false;
}

std::vector<std::string> CIniFile::GetSections() const { return m_sections; }

bool CIniFile::GetKey(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& defaultValue, std::string& value) {
  CIniFile ini(file);
  return ini.GetKey(section, key, defaultValue, value);
}

}  // namespace framework
}  // namespace kel
