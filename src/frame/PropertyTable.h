#pragma once
// A class's properties declared once, in one X-macro list in its header: each row gives the property's
// name, the name of its id constant, its type, its id, the form of its tags, its enumeration and its
// attributes. The id constants, the accessors, the tag tables and the PropertyDef rows all follow from it.
//
// Use, in the header (the lines of the list continued with a backslash):
//
//   // Name, id constant, type, id, tags, enumeration, attributes.
//   #define EDC_LOAD_CONFIG_COMMAND_PROPERTIES(VALUE, LIST)
//     VALUE(Session, PROP_SESSION, meta::Handle, 0x31021004, SessionInput(), {}, kSessionHandleTypes)
//     VALUE(SourceFileName, PROP_SOURCE_FILE_NAME, std::string, 0x31021005,
//           Input("Source File Name", ""), {}, {})
//
//   class CExternalDeviceLoadConfigCommand : ... {
//     EDC_DECLARE_META_CLASS()
//    public:
//     static constexpr ::kel::framework::ClassId CLASS_ID = 0x31021000;
//     EDC_PROPERTY_MEMBERS(EDC_LOAD_CONFIG_COMMAND_PROPERTIES)  // PROP_SESSION, SetSession, GetSession...
//
// and in the .cpp, in the anonymous namespace after `using namespace ::kel::configurator::meta;`:
//
//   EDC_PROPERTY_DEFS(kProperties, CExternalDeviceLoadConfigCommand, EDC_LOAD_CONFIG_COMMAND_PROPERTIES)
//   const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, kClassAttributes};
//
// VALUE rows get Set<Name>/Get<Name>, LIST rows (collections, maxOccurs "unbounded") Get<Name> and
// GetConst<Name>. The tag name is the row's name and the type text follows from its type, so the tags
// column gives the rest only: a form below (Full, Sparse, State, Config), of commands/CommandPropertyTags.h
// (Input, SessionInput, ...) or of results/ResultPropertyTags.h (Result). The tags, enumeration and
// attributes columns are read in the .cpp only, so they may name what only the .cpp includes. A comma
// outside parentheses splits a macro argument: flags are given with Flags(...), shapes by name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/MetaTables.h"
#include "frame/PropertyAccessors.h"
#include "frame/PropertyTags.h"
#include "kelhost/ModelTypes.h"

namespace kel {
namespace configurator {
namespace meta {

// Types whose host type shares its C++ value type with another: a handle is a StcHandle, a path the user
// picks is text.
struct Handle {};
struct InputFilePath {};

// The C++ value of a property type and its text in the tags. Types the host has no text for do not compile.
template <typename T>
struct PropertyTraits;

#define EDC_PROPERTY_TRAITS_(Type, ValueType, text) \
  template <>                                       \
  struct PropertyTraits<Type> {                     \
    using Value = ValueType;                        \
    static constexpr const char* kText = text;      \
  };
EDC_PROPERTY_TRAITS_(bool, bool, "bool")
EDC_PROPERTY_TRAITS_(uint8_t, uint8_t, "u8")
EDC_PROPERTY_TRAITS_(uint16_t, uint16_t, "u16")
EDC_PROPERTY_TRAITS_(uint32_t, uint32_t, "u32")
EDC_PROPERTY_TRAITS_(uint64_t, uint64_t, "u64")
EDC_PROPERTY_TRAITS_(int64_t, int64_t, "s64")
EDC_PROPERTY_TRAITS_(double, double, "double")
EDC_PROPERTY_TRAITS_(std::string, std::string, "string")
EDC_PROPERTY_TRAITS_(Handle, ::kel::framework::StcHandle, "handle")
EDC_PROPERTY_TRAITS_(InputFilePath, std::string, "inputFilePath")
#undef EDC_PROPERTY_TRAITS_

template <typename T>
using PropertyValue = typename PropertyTraits<T>::Value;

// What a tag form takes from its row.
struct PropertyRow {
  const char* name;
  const char* type;
  const char* maxOccurs;  // "1", or "unbounded" for a collection
};

// Every key written (PropertyTags).
struct FullPropertyForm {
  const char* displayName;
  const char* defaultValue;
  PropertyShape shape;

  constexpr PropertyTagTable Build(const PropertyRow& row) const {
    return PropertyTags(row.name, displayName, row.type, defaultValue, row.maxOccurs, shape);
  }
};

constexpr FullPropertyForm Full(const char* displayName, const char* defaultValue, PropertyShape shape) {
  return {displayName, defaultValue, shape};
}

// The keys given (SparsePropertyTags).
struct SparsePropertyForm {
  const char* displayName;
  const char* defaultValue;
  const char* minOccurs;
  const char* category;
  const char* notifyMode;
  PropertyFlags flags;

  constexpr SparsePropertyTagTable Build(const PropertyRow& row) const {
    return SparsePropertyTags(row.name, displayName, row.type, defaultValue, minOccurs, row.maxOccurs,
                              category, notifyMode, flags);
  }
};

constexpr SparsePropertyForm Sparse(const char* displayName, const char* defaultValue, const char* minOccurs,
                                    const char* category, const char* notifyMode,
                                    PropertyFlags flags = kNoPropertyFlags) {
  return {displayName, defaultValue, minOccurs, category, notifyMode, flags};
}

// isReadOnly, noSave, isInternal, idlMapped, ilMapped; null leaves a key out.
constexpr PropertyFlags Flags(const char* isReadOnly, const char* noSave, const char* isInternal = nullptr,
                              const char* idlMapped = nullptr, const char* ilMapped = nullptr) {
  return {isReadOnly, noSave, isInternal, idlMapped, ilMapped};
}

// State the plug-in keeps up to date: read-only, not saved, reported when queued.
constexpr SparsePropertyForm State(const char* displayName, const char* defaultValue,
                                   const char* minOccurs = "1") {
  return Sparse(displayName, defaultValue, minOccurs, "state", "queued", Flags("true", "true"));
}

// Configuration the user sets, reported periodically.
constexpr SparsePropertyForm Config(const char* displayName, const char* defaultValue,
                                    const char* minOccurs = "1") {
  return Sparse(displayName, defaultValue, minOccurs, "config", "periodic");
}

// An enum (u8) property's enumeration; `owner` null means the class being registered.
constexpr EnumRef Enumeration(const char* name, MetaClassGetter owner = nullptr) { return {name, owner}; }

// The attributes of one property, held by value so that a row can give them in place: {} for none, a
// shared array, or Description(...).
class AttributeSet {
 public:
  static constexpr std::size_t kCapacity = 5;  // each property attribute once

  constexpr AttributeSet() = default;
  template <std::size_t N>
  constexpr AttributeSet(const AttributeDef (&list)[N]) : m_size(N) {
    static_assert(N <= kCapacity, "more attributes than a property can carry");
    for (std::size_t i = 0; i < N; ++i) m_items[i] = list[i];
  }

  constexpr Span<AttributeDef> Entries() const { return {m_items, m_size}; }

 private:
  AttributeDef m_items[kCapacity] = {};
  std::size_t m_size = 0;
};

constexpr AttributeSet Description(const char* text) {
  const AttributeDef one[] = {{Attr::PropertyDescription, text}};
  return AttributeSet(one);
}

// The meta-classes a handle property may name, comma-separated.
constexpr AttributeSet HandleTypes(const char* classNames) {
  const AttributeDef one[] = {{Attr::ValidHandleTypes, classNames}};
  return AttributeSet(one);
}

}  // namespace meta
}  // namespace configurator
}  // namespace kel

// In the class body's public section: the id constants and the accessors of every row.
#define EDC_PROPERTY_MEMBERS(PROPERTIES) PROPERTIES(EDC_VALUE_MEMBERS_, EDC_LIST_MEMBERS_)

#define EDC_VALUE_MEMBERS_(Name, Constant, Type, id, tags, enumeration, attributes) \
  static constexpr ::kel::framework::PropId Constant = id;                          \
  EDC_PROPERTY_ACCESSORS(Name, ::kel::configurator::meta::PropertyValue<Type>, Constant)

#define EDC_LIST_MEMBERS_(Name, Constant, Type, id, tags, enumeration, attributes) \
  static constexpr ::kel::framework::PropId Constant = id;                         \
  EDC_COLLECTION_ACCESSORS(Name, ::kel::configurator::meta::PropertyValue<Type>, Constant)

// In the class's .cpp, in its anonymous namespace (one table per file): the tag tables and attributes of
// every row and the array `defs` of their PropertyDef rows, in row order.
#define EDC_PROPERTY_DEFS(defs, Cls, PROPERTIES) \
  using PropertyTableClass = Cls;                \
  PROPERTIES(EDC_VALUE_TAGS_, EDC_LIST_TAGS_)    \
  const ::kel::configurator::meta::PropertyDef defs[] = {PROPERTIES(EDC_PROPERTY_DEF_, EDC_PROPERTY_DEF_)};

#define EDC_PROPERTY_TAGS_(Name, Type, tags, attributes, maxOccurs)                           \
  constexpr auto k##Name##PropertyTags = (tags).Build(::kel::configurator::meta::PropertyRow{ \
      #Name, ::kel::configurator::meta::PropertyTraits<Type>::kText, maxOccurs});             \
  constexpr ::kel::configurator::meta::AttributeSet k##Name##PropertyAttributes = attributes;

#define EDC_VALUE_TAGS_(Name, Constant, Type, id, tags, enumeration, attributes) \
  EDC_PROPERTY_TAGS_(Name, Type, tags, attributes, "1")

#define EDC_LIST_TAGS_(Name, Constant, Type, id, tags, enumeration, attributes) \
  EDC_PROPERTY_TAGS_(Name, Type, tags, attributes, "unbounded")

#define EDC_PROPERTY_DEF_(Name, Constant, Type, id, tags, enumeration, attributes) \
  {PropertyTableClass::Constant, k##Name##PropertyTags.data(), enumeration,        \
   k##Name##PropertyAttributes.Entries()},
