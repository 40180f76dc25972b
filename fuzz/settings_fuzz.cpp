// The settings reader and writer on arbitrary files and names: a key written reads back with its value,
// and every other key of the file reads as before.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "kelhost/IniFile.h"
#include "kelhost/StringUtil.h"
#include "library/SettingsFileWriter.h"

using kel::framework::CIniFile;
using kel::framework::StringUtil;

namespace {

// Names and values the file format can hold: one line, no brackets (a line with both reads as a section
// header), nothing the reader trims away at the ends, and no "=" in a key.
bool Writable(const std::string& text, bool isKey) {
  if (text.empty()) return isKey ? false : true;
  if (text.find_first_of("[]\n") != std::string::npos) return false;
  if (isKey && text.find('=') != std::string::npos) return false;
  return StringUtil::Trim(text, " \t\r\n") == text;
}

// Every (section, key) of the file, as the reader lists them.
std::vector<std::pair<std::string, std::string>> KeysOf(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::string section, line, name, key, value;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    line = text.substr(start, end - start);
    if (CIniFile::ParseSectionHeader(line, name))
      section = name;
    else if (CIniFile::ParseKeyLine(line, key, value))
      keys.emplace_back(section, key);
    start = end + 1;
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  edc_fuzz::QuietLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string section = input.ConsumeRandomLengthString(32);
  const std::string key = input.ConsumeRandomLengthString(32);
  const std::string value = input.ConsumeRandomLengthString(64);
  const std::string text = input.ConsumeRemainingBytesAsString();
  if (!Writable(section, true) || !Writable(key, true) || !Writable(value, false)) return 0;

  const std::string file = edc_fuzz::ScratchDir() + "/edcconfig.ini";
  edc_fuzz::WriteFile(file, text);
  CIniFile before;
  before.LoadFromText(text);
  if (!kel::configurator::WriteSettingsKey(file, section, key, value)) edc_fuzz::Broken("write failed");
  CIniFile after(file);

  std::string read;
  if (!after.GetKey(section, key, "", read) || read != value) edc_fuzz::Broken("written key reads back");
  for (const auto& other : KeysOf(text)) {
    if (StringUtil::EqualsNoCase(other.first, section) && StringUtil::EqualsNoCase(other.second, key))
      continue;
    if (before.GetKey(other.first, other.second) != after.GetKey(other.first, other.second))
      edc_fuzz::Broken("key " + other.first + "/" + other.second + " changed");
  }
  return 0;
}
