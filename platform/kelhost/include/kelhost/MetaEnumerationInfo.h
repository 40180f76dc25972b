#pragma once
// An enumeration registered with a meta-class: a name and its entries (name, display text, value), with
// lookups both ways. A static meta object.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kel {
namespace framework {

struct MetaEnumerationEntry {
  const char* name;  // a table of entries ends with {nullptr, nullptr, 0}
  const char* displayText;
  int64_t value;
};

class MetaEnumerationInfo {
 public:
  struct Entry {
    std::string name;
    std::string displayText;
    int64_t value;
  };

  MetaEnumerationInfo() = default;
  // Throws CKelLogicError on a null table, an entry without a name, or a repeated name or value.
  MetaEnumerationInfo(const std::string& name, const MetaEnumerationEntry* table, bool isFlags = false);
  MetaEnumerationInfo(const std::string& name, const std::vector<Entry>& entries, bool isFlags = false);

  const std::string& GetName() const { return m_name; }
  bool IsFlags() const { return m_isFlags; }
  const std::vector<Entry>& GetEntries() const { return m_entries; }
  // value -> display text
  const std::map<int64_t, std::string>& GetValueToTextMap() const { return m_valueToText; }
  // value -> member name, the texts the mapping files hold
  const std::map<int64_t, std::string>& GetValueToStringMap() const { return m_valueToName; }

  bool FindValue(const std::string& entryName, int64_t& value) const;
  // The entry name of a value, or empty.
  std::string GetEntryName(int64_t value) const;
  // The display text of a value, or empty.
  std::string GetDisplayText(int64_t value) const;

 private:
  void Add(const Entry& e);

  std::string m_name;
  bool m_isFlags = false;
  std::vector<Entry> m_entries;
  std::map<int64_t, std::string> m_valueToText;
  std::map<int64_t, std::string> m_valueToName;
};

}  // namespace framework
}  // namespace kel
