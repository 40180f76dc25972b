/*
 * Turns the tag table of a property into a checked description and translates between type names
 * and PropertyType. Init does the parsing and checking. An enumeration is stored only as a class
 * id and a name and is looked up when GetEnumeration is called, so the class that declares it may
 * be registered later than the property is built.
 */
#include "kelhost/MetaProperty.h"

#include <set>

#include "kelhost/Exceptions.h"
#include "kelhost/MetaClass.h"
#include "kelhost/MetaClassManager.h"
#include "model/TextParse.h"

namespace kel {
namespace framework {

namespace {

struct TypeName {
  const char* name;
  PropertyType type;
};
// Each type appears once, so a name found here translates to a type and back to the same name.
const TypeName kTypeNames[] = {
    {"bool", PropertyType::Bool},     {"u8", PropertyType::U8},
    {"u16", PropertyType::U16},       {"u32", PropertyType::U32},
    {"u64", PropertyType::U64},       {"s64", PropertyType::S64},
    {"double", PropertyType::Double}, {"string", PropertyType::String},
    {"handle", PropertyType::Handle}, {"inputFilePath", PropertyType::InputFilePath},
};

// Accepts "unbounded" only where the caller allows it, which Init does for maxOccurs and not for
// minOccurs. Any other text has to parse as an unsigned 32-bit number.
uint32_t ParseOccurs(const std::string& text, const std::string& what, bool allowUnbounded) {
  if (allowUnbounded && text == "unbounded") return kUnboundedOccurs;
  uint32_t v = 0;
  if (!text_parse::ParseInteger(text, v)) throw CKelLogicError("Bad " + what + " \"" + text + "\"");
  return v;
}

}  // namespace

PropertyType PropertyTypeFromName(const std::string& name) {
  for (const auto& t : kTypeNames)
    if (name == t.name) return t.type;
  // These are aliases outside the table, so they are accepted as input but not produced: "int64"
  // gives S64, whose name is "s64".
  if (name == "int64") return PropertyType::S64;
  if (name == "uint64") return PropertyType::U64;
  throw CKelLogicError("Unknown property type \"" + name + "\"");
}

const char* PropertyTypeName(PropertyType type) {
  for (const auto& t : kTypeNames)
    if (t.type == type) return t.name;
  return "?";
}

void CMetaProperty::Init(const TagInfo& tags) {
  const std::string who =
      "property " + (tags.GetName().empty() ? std::string("without name") : tags.GetName());
  if (tags.GetName().empty()) throw CKelLogicError("Tag table of a property has no name");
  if (!tags.Has("id")) throw CKelLogicError("Tag table of " + who + " has no id");
  if (!tags.Has("type")) throw CKelLogicError("Tag table of " + who + " has no type");
  static const std::set<std::string> kCategories = {"", "input", "output", "state", "config", "result"};
  static const std::set<std::string> kModes = {"none", "instant", "queued", "periodic"};

  // Parses into locals first, so a bad type, occurs, category or notify mode throws while the
  // members still have their old values.
  PropertyType type = PropertyTypeFromName(tags.Get("type"));
  uint32_t minOccurs = ParseOccurs(tags.Get("minOccurs", "0"), "minOccurs of " + who, false);
  uint32_t maxOccurs = ParseOccurs(tags.Get("maxOccurs", "1"), "maxOccurs of " + who, true);
  // With both tags absent the range is 0 to 1, which passes. A minOccurs of 2 without a maxOccurs
  // is rejected, because 2 exceeds the default of 1.
  if (maxOccurs == 0 || minOccurs > maxOccurs) throw CKelLogicError("Bad occurs of " + who);
  std::string category = tags.Get("category");
  if (!kCategories.count(category)) throw CKelLogicError("Unknown category \"" + category + "\" of " + who);
  std::string mode = tags.Get("onModifyNotifyMode", "none");
  if (!kModes.count(mode)) throw CKelLogicError("Unknown onModifyNotifyMode \"" + mode + "\" of " + who);

  m_tags = tags;
  m_id = tags.GetId();
  m_name = tags.GetName();
  m_displayName = tags.Get("displayName");
  m_type = type;
  m_default = tags.Get("default");
  m_minOccurs = minOccurs;
  m_maxOccurs = maxOccurs;
  m_category = category;
  m_notifyMode = mode;
  m_readOnly = tags.GetBool("isReadOnly", false);
  m_noSave = tags.GetBool("noSave", false);
  m_internal = tags.GetBool("isInternal", false);
  m_nullable = tags.GetBool("nullable", false);
  if (tags.Has("enumName")) {
    // Zero stands for the property's own class. The State property of CCommand names its class
    // explicitly with 0x5000 and reaches the same enumeration.
    SetEnumerationRef(tags.Has("enumClassId") ? ParseTagId(tags.Get("enumClassId")) : 0,
                      tags.Get("enumName"));
  }
}

void CMetaProperty::SetEnumerationRef(ClassId owner, const std::string& name) {
  // Depends on m_type, so Init has to assign the type before it calls this.
  if (m_type != PropertyType::U8)
    throw CKelLogicError("Enumeration " + name + " on property " + m_name + ", which is not u8");
  m_enumClassId = owner;
  m_enumName = name;
}

// Returns null when there is no enumeration, the class is not registered, or the class and its
// bases do not declare the name.
const MetaEnumerationInfo* CMetaProperty::GetEnumeration() const {
  if (m_enumName.empty()) return nullptr;
  const CMetaClass* mc = nullptr;
  // The owner is used directly if the reference has no class id or names the owner itself, which
  // avoids the manager lookup. A property without an owner can still resolve a reference that has
  // a class id.
  if (m_owner && (m_enumClassId == 0 || m_owner->GetClassId() == m_enumClassId))
    mc = m_owner;
  else if (m_enumClassId != 0)
    mc = CMetaClassManager::Instance().GetClass(m_enumClassId);
  return mc ? mc->FindEnumeration(m_enumName) : nullptr;
}

void CMetaProperty::AddAttribute(const Attribute* attr) {
  if (!attr) throw CKelLogicError("Null attribute for property " + m_name);
  m_attributes.push_back(attr);
}

// If several attributes have the same type, the one added first is returned.
const Attribute* CMetaProperty::FindAttribute(uint32_t type) const {
  for (const Attribute* a : m_attributes)
    if (a->GetType() == type) return a;
  return nullptr;
}

}  // namespace framework
}  // namespace kel
