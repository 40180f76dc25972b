/*
 * Maps between the names, values and display texts of an enumeration. Both constructors send their
 * entries through Add, which keeps names and values unique, so a lookup has at most one answer.
 */
#include "kelhost/MetaEnumerationInfo.h"

#include "kelhost/Exceptions.h"

namespace kel {
namespace framework {

MetaEnumerationInfo::MetaEnumerationInfo(const std::string& name, const MetaEnumerationEntry* table,
                                         bool isFlags)
    : m_name(name), m_isFlags(isFlags) {
  if (!table) throw CKelLogicError("Enumeration " + name + ": null entry table");
  // Stops only when name and display text are both null. An entry with a text but no name is
  // reported as an error instead of silently cutting the table short.
  for (const MetaEnumerationEntry* e = table; e->name || e->displayText; ++e) {
    if (!e->name) throw CKelLogicError("Enumeration " + name + ": entry without a name");
    // A std::string cannot be built from a null pointer, so a missing display text becomes an
    // empty one.
    Add(Entry{e->name, e->displayText ? e->displayText : "", e->value});
  }
}

MetaEnumerationInfo::MetaEnumerationInfo(const std::string& name, const std::vector<Entry>& entries,
                                         bool isFlags)
    : m_name(name), m_isFlags(isFlags) {
  for (const auto& e : entries) Add(e);
}

void MetaEnumerationInfo::Add(const Entry& e) {
  if (e.name.empty()) throw CKelLogicError("Enumeration " + m_name + ": entry without a name");
  // Checks against all earlier entries before anything is stored. Display texts may repeat, since
  // nothing is looked up by them.
  for (const auto& o : m_entries) {
    if (o.name == e.name) throw CKelLogicError("Enumeration " + m_name + " repeats the entry " + e.name);
    if (o.value == e.value)
      throw CKelLogicError("Enumeration " + m_name + " repeats the value " + std::to_string(e.value));
  }
  m_entries.push_back(e);
  m_valueToText[e.value] = e.displayText;
  m_valueToName[e.value] = e.name;
}

// Writes value only on success, so the caller's variable is unchanged for an unknown name.
bool MetaEnumerationInfo::FindValue(const std::string& entryName, int64_t& value) const {
  for (const auto& e : m_entries) {
    if (e.name == entryName) {
      value = e.value;
      return true;
    }
  }
  return false;
}

std::string MetaEnumerationInfo::GetEntryName(int64_t value) const {
  for (const auto& e : m_entries)
    if (e.value == value) return e.name;
  return "";
}

// An empty result means either an unknown value or an entry without display text.
std::string MetaEnumerationInfo::GetDisplayText(int64_t value) const {
  auto it = m_valueToText.find(value);
  return it == m_valueToText.end() ? "" : it->second;
}

}  // namespace framework
}  // namespace kel
