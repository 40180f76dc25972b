#pragma once
// The declarative form of a plug-in class's meta-data. Each class's .cpp fills one ClassTable: the tag
// tables of the class, its properties and relations, its enumerations and its attributes. CStaticMetaClass
// (MetaRegistrar.h) turns it into the host's registrations. Tables are constant data with static storage;
// they are read once, on the loader's thread.
#include <cstddef>
#include <cstdint>

#include "kelhost/MetaClass.h"
#include "kelhost/MetaEnumerationInfo.h"
#include "kelhost/TagInfo.h"

namespace kel {
namespace configurator {
namespace meta {

using ::kel::framework::MetaEnumerationEntry;
using ::kel::framework::TagEntry;

// A read-only view of a constant array, so that tables need no end markers of their own.
template <typename T>
struct Span {
  const T* data = nullptr;
  std::size_t size = 0;

  constexpr Span() = default;
  template <std::size_t N>
  constexpr Span(const T (&array)[N]) : data(array), size(N) {}
  constexpr Span(const T* first, std::size_t count) : data(first), size(count) {}

  constexpr const T* begin() const { return data; }
  constexpr const T* end() const { return data + size; }
};

// The attributes a class or a property may carry. Bool attributes take "true" or "false".
enum class Attr {
  Sequenceable,                            // class, bool
  RequireApplyToIL,                        // class, bool
  CommandCategory,                         // class, text
  CommandDescription,                      // class, text
  ValidHandleTypes,                        // handle property, comma-separated meta-class names
  PropertyDescription,                     // property, text
  ResultPropertyMarkForEotSave,            // result property, bool
  ResultPropertyIsDefaultForSubscription,  // result property, bool
  IsPropertyResettable,                    // result property, bool
};

struct AttributeDef {
  Attr attr;
  const char* value;
};

// An entry named after its C++ enumerator, with the enumerator's value:
// EDC_ENUM_ENTRY(CExternalDeviceSession, SSH, "SSH") is {"SSH", "SSH", CExternalDeviceSession::SSH}.
#define EDC_ENUM_ENTRY(Scope, enumerator, displayText) \
  { #enumerator, displayText, Scope::enumerator }

// An enumeration registered with its class: a name and its entries (name, display text, value).
struct EnumDef {
  const char* name;
  Span<MetaEnumerationEntry> entries;
};

// The owning class of an enumeration, named by its GetMetaClassStatic so that it is registered first.
using MetaClassGetter = const ::kel::framework::CMetaClass& (*)();

// The enumeration of an enum (u8) property. `owner` null means the class being registered.
struct EnumRef {
  const char* name = nullptr;
  MetaClassGetter owner = nullptr;
};

// A property: id, tag table (ending with {nullptr, nullptr}), enumeration and attributes.
// Required keys: name, type, minOccurs, maxOccurs, category, onModifyNotifyMode.
// Optional: displayName, default; isReadOnly, noSave, isInternal (false); idlMapped, ilMapped (true).
// Filled when absent, being the same on every property: nullable false, collectionType vector, format
// number, precision and replaces empty, databaseType DEFAULT, isDataStream false, isDeprecated false.
// The id comes from `id`, not from the tags.
struct PropertyDef {
  uint32_t id;
  const TagEntry* tags;
  EnumRef enumeration;
  Span<AttributeDef> attributes;
};

// A relation definition. Required keys: name, type (ParentChild, ResultChild, CommandConfigMap),
// srcClassRef, dstClassRef, minOccurs, maxOccurs. Filled when absent: saveAtSource true, allowDuplicate,
// embedSrcInIlClass and embedDstInIlClass false, srcName and dstName none.
struct RelationDef {
  uint32_t id;
  const TagEntry* tags;
};

// A class. Required keys: name, baseClass, canCreate, isInternal, noSave. Optional: displayName.
// Filled when absent: isSingleton false, isReadOnly false, profile none, idlMapped and ilMapped na.
// The id comes from the class's CLASS_ID. Properties register in table order, relations after them; class
// attributes are attached in the order Sequenceable, CommandCategory, CommandDescription, RequireApplyToIL
// whatever their order in the table.
struct ClassTable {
  const TagEntry* tags;
  Span<EnumDef> enumerations;
  Span<PropertyDef> properties;
  Span<RelationDef> relations;
  Span<AttributeDef> attributes;
};

}  // namespace meta
}  // namespace configurator
}  // namespace kel
