#pragma once
// The meta-data of one property, filled from its tag table. A static meta object; the meta-class it is
// added to keeps a pointer, so it must live as long as the meta-class.
//
// Tag keys read: name, id, displayName, type (bool, u8, u16, u32, u64, s64, double, string, handle,
// inputFilePath; int64/uint64 accepted for s64/u64), default, minOccurs, maxOccurs (a number or
// "unbounded"), category, onModifyNotifyMode, isReadOnly, noSave, isInternal, nullable, collectionType,
// idlMapped, ilMapped, and for enum properties enumClassId + enumName (or SetEnumerationRef). Every other
// key is kept in the TagInfo.
#include <cstdint>
#include <string>
#include <vector>

#include "kelhost/Attribute.h"
#include "kelhost/ModelTypes.h"
#include "kelhost/TagInfo.h"

namespace kel {
namespace framework {

class CMetaClass;
class MetaEnumerationInfo;

enum class PropertyType : uint8_t { Bool, U8, U16, U32, U64, S64, Double, String, Handle, InputFilePath };

// "u32" -> PropertyType::U32; throws CKelLogicError on an unknown name.
PropertyType PropertyTypeFromName(const std::string& name);
const char* PropertyTypeName(PropertyType type);

class CMetaProperty {
 public:
  CMetaProperty() = default;
  explicit CMetaProperty(const TagInfo& tags) { Init(tags); }
  CMetaProperty(const CMetaProperty&) = delete;
  CMetaProperty& operator=(const CMetaProperty&) = delete;

  // Fills the property from its tags. Throws CKelLogicError on a missing name or id, an unknown type,
  // category or notify mode, bad occurs or a bad flag text.
  void Init(const TagInfo& tags);

  PropId GetId() const { return m_id; }
  const std::string& GetName() const { return m_name; }
  const std::string& GetDisplayName() const { return m_displayName; }
  PropertyType GetType() const { return m_type; }
  const std::string& GetDefaultText() const { return m_default; }
  uint32_t GetMinOccurs() const { return m_minOccurs; }
  uint32_t GetMaxOccurs() const { return m_maxOccurs; }
  bool IsCollection() const { return m_maxOccurs != 1; }
  const std::string& GetCategory() const { return m_category; }      // input, output, state, config, result
  const std::string& GetNotifyMode() const { return m_notifyMode; }  // none, instant, queued, periodic
  bool IsReadOnly() const { return m_readOnly; }
  bool IsNoSave() const { return m_noSave; }
  bool IsInternal() const { return m_internal; }
  bool IsNullable() const { return m_nullable; }
  const TagInfo& GetTagInfo() const { return m_tags; }

  // Enum properties: u8 naming an enumeration by (owning class id, enumeration name).
  bool IsEnum() const { return !m_enumName.empty(); }
  ClassId GetEnumClassId() const { return m_enumClassId; }
  const std::string& GetEnumName() const { return m_enumName; }
  void SetEnumerationRef(ClassId owner, const std::string& name);
  // The enumeration, resolved through CMetaClassManager (or the owner class when it is the same); null
  // while the owning class is not registered.
  const MetaEnumerationInfo* GetEnumeration() const;

  void AddAttribute(const Attribute* attr);
  const std::vector<const Attribute*>& GetAttributes() const { return m_attributes; }
  // The first attribute of that type number, or null.
  const Attribute* FindAttribute(uint32_t type) const;

  // The meta-class the property was added to (set by CMetaClass::AddProperty).
  const CMetaClass* GetOwner() const { return m_owner; }
  void SetOwner(const CMetaClass* owner) { m_owner = owner; }

 private:
  TagInfo m_tags;
  PropId m_id = 0;
  std::string m_name;
  std::string m_displayName;
  PropertyType m_type = PropertyType::String;
  std::string m_default;
  uint32_t m_minOccurs = 0;
  uint32_t m_maxOccurs = 1;
  std::string m_category;
  std::string m_notifyMode = "none";
  bool m_readOnly = false;
  bool m_noSave = false;
  bool m_internal = false;
  bool m_nullable = false;
  ClassId m_enumClassId = 0;
  std::string m_enumName;
  std::vector<const Attribute*> m_attributes;
  const CMetaClass* m_owner = nullptr;
};

}  // namespace framework
}  // namespace kel
