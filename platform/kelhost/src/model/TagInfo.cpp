/*
 * Holds a tag table as an ordered list of key and value texts, with the id and name also kept as
 * fields. A table is read up to an entry whose key and value are both null. Reading fills a copy
 * first, so a bad table throws without changing the target. Lookups scan the list, and Set
 * replaces the value of a key that is already there.
 */
#include "kelhost/TagInfo.h"

#include "kelhost/Exceptions.h"
#include "model/TextParse.h"

namespace kel {
namespace framework {

TagInfo::TagInfo(uint32_t id, const std::string& name, const TagEntry* table) {
  InitializeTagInfo(*this, table);
  // A table may leave out the id or the name, and then the given one applies; if present, it must
  // agree.
  if (Has("id") && m_id != id)
    throw CKelLogicError("Tag table of " + name + ": \"id\" " + Get("id") + " differs from the given id");
  if (Has("name") && m_name != name)
    throw CKelLogicError("Tag table of " + name + ": \"name\" " + Get("name") +
                         " differs from the given name");
  m_id = id;
  m_name = name;
}

bool TagInfo::Has(const std::string& key) const {
  for (const auto& e : m_entries)
    if (e.first == key) return true;
  return false;
}

std::string TagInfo::Get(const std::string& key, const std::string& def) const {
  for (const auto& e : m_entries)
    if (e.first == key) return e.second;
  return def;
}

// Only the exact texts count: "True" or "1" throws, and the default covers just a missing key.
bool TagInfo::GetBool(const std::string& key, bool def) const {
  if (!Has(key)) return def;
  std::string v = Get(key);
  if (v == "true") return true;
  if (v == "false") return false;
  throw CKelLogicError("Tag \"" + key + "\" of " + (m_name.empty() ? std::string("a table") : m_name) +
                       " must be true or false, not \"" + v + "\"");
}

void TagInfo::Set(const std::string& key, const std::string& value) {
  for (auto& e : m_entries) {
    if (e.first == key) {
      e.second = value;
      return;
    }
  }
  m_entries.emplace_back(key, value);
}

// Takes decimal or hex, so "0xB000" gives 45056.
uint32_t ParseTagId(const std::string& text) {
  uint32_t id = 0;
  if (!text_parse::ParseInteger(text, id)) throw CKelLogicError("Bad id in tag table: \"" + text + "\"");
  return id;
}

void InitializeTagInfo(TagInfo& info, const TagEntry* table) {
  if (!table) throw CKelLogicError("InitializeTagInfo: null tag table");
  // Entries already in info count as repeats, so reading the same non-empty table into it twice
  // throws.
  TagInfo parsed = info;
  for (const TagEntry* e = table; e->key || e->value; ++e) {
    if (!e->key || !e->value)
      throw CKelLogicError(std::string("Tag table entry without ") +
                           (e->key ? "value for key " + std::string(e->key) : "key"));
    if (parsed.Has(e->key)) throw CKelLogicError(std::string("Tag table repeats the key \"") + e->key + "\"");
    parsed.Set(e->key, e->value);
  }
  if (parsed.Has("name")) parsed.SetName(parsed.Get("name"));
  if (parsed.Has("id")) parsed.SetId(ParseTagId(parsed.Get("id")));
  info = parsed;
}

TagInfo InitializeTagInfo(const TagEntry* table) {
  TagInfo info;
  InitializeTagInfo(info, table);
  return info;
}

}  // namespace framework
}  // namespace kel
