#pragma once
// Property objects: the typed values held in an object's data store (and in a class's default store),
// keyed by PropId. Scalars convert between the numeric types when the value fits; a text never converts
// to a number implicitly (use FromString). Owned by their CowDataStore; not thread-safe (task hold).
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <variant>

#include "kelhost/Exceptions.h"
#include "kelhost/MetaProperty.h"

namespace kel {
namespace framework {

class MetaEnumerationInfo;

// The neutral form a scalar travels in between Set/Get and the stored type.
using PropertyValue = std::variant<bool, int64_t, uint64_t, double, std::string>;

class Property {
 public:
  explicit Property(const CMetaProperty& meta) : m_meta(&meta) {}
  virtual ~Property() = default;

  PropId GetPropertyId() const { return m_meta->GetId(); }
  const CMetaProperty& GetMetaProperty() const { return *m_meta; }
  PropertyType GetType() const { return m_meta->GetType(); }

  virtual bool IsCollection() const = 0;
  virtual std::unique_ptr<Property> Clone() const = 0;
  // Clone for a store's shared entry; the scalar classes make it in one allocation with its count.
  virtual std::shared_ptr<Property> CloneShared() const { return std::shared_ptr<Property>(Clone()); }
  virtual bool Equals(const Property& other) const = 0;
  // Scalars: the value as text (enums by entry name, bools "true"/"false"); collections: the items
  // joined with ",".
  virtual std::string ToString() const = 0;
  // The inverse of ToString, without notification; throws CKelLogicError on a text that does not parse.
  virtual void FromString(const std::string& text) = 0;
  // Takes the value of a property of the same type; throws CKelLogicError otherwise.
  virtual void CopyValueFrom(const Property& other) = 0;

 protected:
  Property(const Property&) = default;
  std::string Describe() const;  // "property Name (0x...)" for error texts

 private:
  const CMetaProperty* m_meta;
};

class ScalarProperty : public Property {
 public:
  using Property::Property;
  bool IsCollection() const override { return false; }
  virtual PropertyValue GetValue() const = 0;
  // Stores the value converted to the property's type; returns true when the value changed. Throws
  // CKelLogicError on a type mismatch or a value out of the type's range.
  virtual bool SetValue(const PropertyValue& value) = 0;
  // The same, taking a text over instead of copying it.
  virtual bool TakeValue(PropertyValue&& value) { return SetValue(value); }
  // Whether SetValue(value) would change the value; throws as SetValue does.
  virtual bool Differs(const PropertyValue& value) const {
    (void)value;
    return true;
  }
};

// Element conversions shared by scalars and collections.
namespace property_detail {
class LazyText;
template <typename T>
T FromValue(const PropertyValue& v, const LazyText& what);
template <typename T>
PropertyValue ToValue(const T& v);
template <typename T>
std::string ToText(const T& v);
template <typename T>
T FromText(const std::string& text, const LazyText& what);
}  // namespace property_detail

// Storage type per property type: bool, uint8_t, uint16_t, uint32_t (u32, handle), uint64_t, int64_t,
// double, std::string (string, inputFilePath).
template <typename T>
class TypedProperty : public ScalarProperty {
 public:
  TypedProperty(const CMetaProperty& meta, const T& value) : ScalarProperty(meta), m_value(value) {}
  const T& Get() const { return m_value; }
  bool Set(const T& v) {
    if (v == m_value) return false;
    m_value = v;
    return true;
  }
  PropertyValue GetValue() const override { return property_detail::ToValue(m_value); }
  bool SetValue(const PropertyValue& v) override {
    if constexpr (std::is_same_v<T, std::string>) {
      // Compared in place: an unchanged text is not copied.
      if (const std::string* text = std::get_if<std::string>(&v)) return Set(*text);
    }
    return Set(property_detail::FromValue<T>(v, [this] { return Describe(); }));
  }
  bool Differs(const PropertyValue& v) const override {
    if constexpr (std::is_same_v<T, std::string>) {
      if (const std::string* text = std::get_if<std::string>(&v)) return *text != m_value;
    }
    return !(property_detail::FromValue<T>(v, [this] { return Describe(); }) == m_value);
  }
  bool TakeValue(PropertyValue&& v) override {
    if constexpr (std::is_same_v<T, std::string>) {
      if (std::string* text = std::get_if<std::string>(&v)) {
        if (*text == m_value) return false;
        m_value = std::move(*text);
        return true;
      }
    }
    return SetValue(v);
  }
  std::unique_ptr<Property> Clone() const override {
    return std::unique_ptr<Property>(new TypedProperty(*this));
  }
  std::shared_ptr<Property> CloneShared() const override;
  bool Equals(const Property& other) const override {
    auto* o = dynamic_cast<const TypedProperty*>(&other);
    return o && o->m_value == m_value;
  }
  std::string ToString() const override { return property_detail::ToText(m_value); }
  void FromString(const std::string& text) override {
    m_value = property_detail::FromText<T>(text, [this] { return Describe(); });
  }
  void CopyValueFrom(const Property& other) override {
    auto* o = dynamic_cast<const TypedProperty*>(&other);
    if (!o) throw CKelLogicError("Type mismatch copying into " + Describe());
    m_value = o->m_value;
  }

 protected:
  TypedProperty(const TypedProperty&) = default;

 private:
  // The copy as make_shared can make it.
  struct Copy;

  T m_value;
};

template <typename T>
struct TypedProperty<T>::Copy : TypedProperty<T> {
  explicit Copy(const TypedProperty& from) : TypedProperty(from) {}
};

template <typename T>
std::shared_ptr<Property> TypedProperty<T>::CloneShared() const {
  // A class derived from this one clones as it clones itself.
  if (typeid(*this) != typeid(TypedProperty)) return ScalarProperty::CloneShared();
  return std::make_shared<Copy>(*this);
}

// A u8 property bound to an enumeration: texts are entry names; FromString takes a name or a number.
class EnumProperty : public TypedProperty<uint8_t> {
 public:
  EnumProperty(const CMetaProperty& meta, const MetaEnumerationInfo& e, uint8_t value)
      : TypedProperty<uint8_t>(meta, value), m_enum(&e) {}
  const MetaEnumerationInfo& GetEnumeration() const { return *m_enum; }
  std::unique_ptr<Property> Clone() const override {
    return std::unique_ptr<Property>(new EnumProperty(*this));
  }
  std::shared_ptr<Property> CloneShared() const override;
  std::string ToString() const override;
  void FromString(const std::string& text) override;

 private:
  EnumProperty(const EnumProperty&) = default;
  struct Copy;

  const MetaEnumerationInfo* m_enum;
};

struct EnumProperty::Copy : EnumProperty {
  explicit Copy(const EnumProperty& from) : EnumProperty(from) {}
};

inline std::shared_ptr<Property> EnumProperty::CloneShared() const {
  if (typeid(*this) != typeid(EnumProperty)) return ScalarProperty::CloneShared();
  return std::make_shared<Copy>(*this);
}

// A default-valued property object for the meta-property: a scalar, an enum property or (maxOccurs
// unbounded) an empty collection. Throws CKelLogicError on a default text that does not parse or an
// enumeration that is not registered.
std::unique_ptr<Property> CreateDefaultProperty(const CMetaProperty& meta);

}  // namespace framework
}  // namespace kel

#include "kelhost/PropertyConversions.h"
