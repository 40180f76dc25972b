/*
 * Converts property values to and from text and builds the default property object for a metadata
 * entry. CreateDefaultProperty picks the concrete class: EnumProperty for a single enum, otherwise
 * a scalar or a collection of the matching C++ type. Scalar defaults are parsed by the FromText
 * functions, so a malformed default raises CKelLogicError when the property is built.
 */
#include "kelhost/Property.h"

#include <charconv>
#include <cstdio>

#include "kelhost/CollectionProperty.h"
#include "kelhost/MetaEnumerationInfo.h"
#include "kelhost/Scriptable.h"
#include "model/TextParse.h"

namespace kel {
namespace framework {

// The id is written in hex, so PassFailState with id 0x6001 reads "property PassFailState
// (0x6001)". Eight hex digits, the prefix and the terminator need 11 of the 16 bytes.
std::string Property::Describe() const {
  char id[16];
  std::snprintf(id, sizeof id, "0x%x", static_cast<unsigned>(m_meta->GetId()));
  return "property " + m_meta->GetName() + " (" + id + ")";
}

namespace property_detail {

namespace {
// The description is a callable that runs only on the failing path, so a successful parse does not
// pay for building the error text.
template <typename T>
T ParseIntOrThrow(const std::string& t, const LazyText& what) {
  T v{};
  if (!text_parse::ParseInteger(t, v)) throw CKelLogicError("Bad value \"" + t + "\" for " + what());
  return v;
}
}  // namespace

template <>
std::string ToText<bool>(const bool& v) {
  return v ? "true" : "false";
}
template <>
std::string ToText<uint8_t>(const uint8_t& v) {
  // Writes the number and not a character: 65 gives "65", not "A".
  return std::to_string(static_cast<unsigned>(v));
}
template <>
std::string ToText<uint16_t>(const uint16_t& v) {
  return std::to_string(v);
}
template <>
std::string ToText<uint32_t>(const uint32_t& v) {
  return std::to_string(v);
}
template <>
std::string ToText<uint64_t>(const uint64_t& v) {
  return std::to_string(v);
}
template <>
std::string ToText<int64_t>(const int64_t& v) {
  return std::to_string(v);
}
template <>
std::string ToText<double>(const double& v) {
  char buf[64];
  // Without a precision, std::to_chars writes the shortest text that reads back as the same
  // double, whatever the locale. It adds no terminator, so r.ptr marks the end.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
template <>
std::string ToText<std::string>(const std::string& v) {
  return v;
}

template <>
bool FromText<bool>(const std::string& t, const LazyText& what) {
  bool v = false;
  if (!text_parse::ParseBool(t, v)) throw CKelLogicError("Bad value \"" + t + "\" for " + what());
  return v;
}
template <>
uint8_t FromText<uint8_t>(const std::string& t, const LazyText& what) {
  return ParseIntOrThrow<uint8_t>(t, what);
}
template <>
uint16_t FromText<uint16_t>(const std::string& t, const LazyText& what) {
  return ParseIntOrThrow<uint16_t>(t, what);
}
template <>
uint32_t FromText<uint32_t>(const std::string& t, const LazyText& what) {
  return ParseIntOrThrow<uint32_t>(t, what);
}
template <>
uint64_t FromText<uint64_t>(const std::string& t, const LazyText& what) {
  return ParseIntOrThrow<uint64_t>(t, what);
}
template <>
int64_t FromText<int64_t>(const std::string& t, const LazyText& what) {
  return ParseIntOrThrow<int64_t>(t, what);
}
template <>
double FromText<double>(const std::string& t, const LazyText& what) {
  double v = 0;
  if (!text_parse::ParseDouble(t, v)) throw CKelLogicError("Bad value \"" + t + "\" for " + what());
  return v;
}
// Text is taken as it stands, with no trimming, and cannot fail, so the description goes unused.
template <>
std::string FromText<std::string>(const std::string& t, const LazyText&) {
  return t;
}

}  // namespace property_detail

// A value without an enumerator is written as its number, which the numeric fallback of FromString
// can take back.
std::string EnumProperty::ToString() const {
  std::string name = m_enum->GetEntryName(Get());
  return name.empty() ? property_detail::ToText(Get()) : name;
}

void EnumProperty::FromString(const std::string& text) {
  int64_t v = 0;
  // Enumerator names are tried first, on trimmed text; anything else goes to the uint8_t
  // conversion of the base class.
  if (!m_enum->FindValue(text_parse::Trim(text), v)) {
    TypedProperty<uint8_t>::FromString(text);
    return;
  }
  // Enumerators are 64-bit but the property stores 8 bits; without this check 256 would be cast to
  // 0.
  if (v < 0 || v > 255) throw CKelLogicError("Enumerator " + text + " does not fit " + Describe());
  Set(static_cast<uint8_t>(v));
}

namespace {

template <typename T>
std::unique_ptr<Property> MakeScalar(const CMetaProperty& meta) {
  const std::string& def = meta.GetDefaultText();
  // Value initialisation gives 0 or false, which stays when the default text is empty. Strings
  // take the text directly, so an empty default is a valid empty string.
  T value{};
  if constexpr (std::is_same_v<T, std::string>) {
    value = def;
  } else if (!def.empty()) {
    value = property_detail::FromText<T>(def, "the default of property " + meta.GetName());
  }
  return std::make_unique<TypedProperty<T>>(meta, value);
}

template <typename T>
std::unique_ptr<Property> MakeScalarOrCollection(const CMetaProperty& meta) {
  // A collection is built from the metadata alone; the default text is not parsed here.
  if (meta.IsCollection()) return std::make_unique<CollectionProperty<T>>(meta);
  return MakeScalar<T>(meta);
}

}  // namespace

std::unique_ptr<Property> CreateDefaultProperty(const CMetaProperty& meta) {
  // A collection of enums skips this branch and is built by the switch below from its element
  // type.
  if (meta.IsEnum() && !meta.IsCollection()) {
    const MetaEnumerationInfo* e = meta.GetEnumeration();
    if (!e)
      throw CKelLogicError("Enumeration " + meta.GetEnumName() + " of property " + meta.GetName() +
                           " is not registered");
    const std::string def = text_parse::Trim(meta.GetDefaultText());
    int64_t v = 0;
    // The default is resolved in order: empty text leaves 0, then an enumerator name, then a plain
    // integer. For the pass/fail state "NONE" yields 0, while text that is neither name nor number
    // throws.
    if (!def.empty() && !e->FindValue(def, v) && !text_parse::ParseInteger(def, v))
      throw CKelLogicError("Default \"" + def + "\" of property " + meta.GetName() + " is not in " +
                           e->GetName());
    if (v < 0 || v > 255) throw CKelLogicError("Default of property " + meta.GetName() + " does not fit u8");
    return std::make_unique<EnumProperty>(meta, *e, static_cast<uint8_t>(v));
  }
  switch (meta.GetType()) {
    case PropertyType::Bool:
      return MakeScalarOrCollection<bool>(meta);
    case PropertyType::U8:
      return MakeScalarOrCollection<uint8_t>(meta);
    case PropertyType::U16:
      return MakeScalarOrCollection<uint16_t>(meta);
    case PropertyType::U32:
    case PropertyType::Handle:
      return MakeScalarOrCollection<uint32_t>(meta);
    case PropertyType::U64:
      return MakeScalarOrCollection<uint64_t>(meta);
    case PropertyType::S64:
      return MakeScalarOrCollection<int64_t>(meta);
    case PropertyType::Double:
      return MakeScalarOrCollection<double>(meta);
    case PropertyType::String:
    case PropertyType::InputFilePath:
      return MakeScalarOrCollection<std::string>(meta);
  }
  // Reached only for a type value that none of the cases covers.
  throw CKelLogicError("Unknown type of property " + meta.GetName());
}

void CollectionPropertyBase::NotifyChanged() {
  // A collection without an owner, such as one not yet bound to an object, changes silently.
  if (m_owner) m_owner->NotifyChanged(*this);
}

}  // namespace framework
}  // namespace kel
