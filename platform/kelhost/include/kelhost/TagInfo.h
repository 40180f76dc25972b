#pragma once
// Tag tables: the key/value meta-data of classes, properties and relation types. A table is an array of
// TagEntry ending with {nullptr, nullptr}; InitializeTagInfo turns it into a TagInfo. Built at load time.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kel {
namespace framework {

struct TagEntry {
  const char* key;
  const char* value;
};

// The parsed table: entries in table order, plus the id and name taken from the "id" and "name" keys
// (or given explicitly).
class TagInfo {
 public:
  TagInfo() = default;
  // Explicit id and name; the table's "id"/"name" keys, when present, must agree with them.
  TagInfo(uint32_t id, const std::string& name, const TagEntry* table);

  uint32_t GetId() const { return m_id; }
  const std::string& GetName() const { return m_name; }
  void SetId(uint32_t id) { m_id = id; }
  void SetName(const std::string& name) { m_name = name; }

  bool Has(const std::string& key) const;
  // The value of the key, or `def` when absent.
  std::string Get(const std::string& key, const std::string& def = "") const;
  // "true"/"false"; a different text throws CKelLogicError naming the key.
  bool GetBool(const std::string& key, bool def) const;
  // Replaces the value when the key exists, else appends.
  void Set(const std::string& key, const std::string& value);
  const std::vector<std::pair<std::string, std::string>>& GetEntries() const { return m_entries; }

 private:
  uint32_t m_id = 0;
  std::string m_name;
  std::vector<std::pair<std::string, std::string>> m_entries;
};

// Reads the table into `info` (entries appended, "id" and "name" taken). Throws CKelLogicError on a null
// table, an entry with a key but no value, a repeated key, or an "id" that is not a number.
void InitializeTagInfo(TagInfo& info, const TagEntry* table);
TagInfo InitializeTagInfo(const TagEntry* table);

// Parses "0x31012000" (hex) or "1234" (decimal) into a 32-bit id; throws CKelLogicError otherwise.
uint32_t ParseTagId(const std::string& text);

}  // namespace framework
}  // namespace kel
