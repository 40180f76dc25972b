#pragma once
// Reader of host settings files (edcconfig.ini and the like).
//  - A section header is a line holding "[" and, after its first character, "]"; the name is the text between
//    the first "[" and the first "]", trimmed of blanks, CR and LF.
//  - A key line is name "=" value; the name is the text before the first "=", the value the text after it,
//    both trimmed of blanks, CR and LF. Lines of neither kind are ignored.
//  - Section and key names are compared without regard to case; the first matching key wins.
// A missing or unreadable file reads as an empty file.
#include <string>
#include <vector>

namespace kel {
namespace framework {

// A snapshot of one file taken by Load; not synchronised, use from one thread or guard it.
class CIniFile {
 public:
  CIniFile() = default;
  explicit CIniFile(const std::string& path) { Load(path); }

  // Replaces the content with the file's; returns false when the file could not be read (content empty).
  bool Load(const std::string& path);
  void LoadFromText(const std::string& text);

  // True and `value` set when the key exists; otherwise false and `value` = `defaultValue`.
  bool GetKey(const std::string& section, const std::string& key, const std::string& defaultValue,
              std::string& value) const;
  // The value, or `defaultValue` when absent.
  std::string GetKey(const std::string& section, const std::string& key,
                     const std::string& defaultValue = std::string()) const;
  bool HasSection(const std::string& section) const;
  // Section names in file order, as written (trimmed).
  std::vector<std::string> GetSections() const;

  // The line rules above, for writers that must see a file exactly as this reader does.
  static bool ParseSectionHeader(const std::string& line, std::string& name);
  static bool ParseKeyLine(const std::string& line, std::string& key, std::string& value);

  // Reads the file afresh for one key.
  static bool GetKey(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& defaultValue, std::string& value);

 private:
  struct Entry {
    std::string section;
    std::string key;
    std::string value;
  };
  std::vector<std::string> m_sections;
  std::vector<Entry> m_entries;
};

}  // namespace framework
}  // namespace kel
