/*
 * Carries scalar property values between their C++ storage type and the PropertyValue variant, and
 * declares their conversion to and from text. A write goes through FromValue, which checks that
 * the value fits and throws CKelLogicError otherwise; a read goes through ToValue, which widens to
 * one of the five variant alternatives and cannot fail on range. PropertyValue and LazyText are
 * declared in Property.h ahead of its include of this header, so include Property.h rather than
 * this header directly.
 */
#pragma once
// Conversions of property values; included by Property.h.
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>

#include "kelhost/Exceptions.h"

namespace kel {
namespace framework {
namespace property_detail {

// The name of a property in an error text, made only when the text is needed: naming a property costs a
// meta-data lookup and several allocations, and reads and writes are far more frequent than their failures.
// Holds a reference: use it within the full expression that made it.
class LazyText {
 public:
  LazyText(const std::string& text) : m_context(&text), m_make(&Copy) {}
  // Strings and literals are excluded here so that they take the constructor above; what remains
  // is a callable such as the lambda capturing this in TypedProperty::SetValue.
  template <typename F, typename = std::enable_if_t<!std::is_convertible_v<const F&, const std::string&> &&
                                                    std::is_invocable_r_v<std::string, const F&>>>
  LazyText(const F& make) : m_context(&make), m_make(&Call<F>) {}
  std::string operator()() const { return m_make(m_context); }

 private:
  static std::string Copy(const void* text) { return *static_cast<const std::string*>(text); }
  template <typename F>
  static std::string Call(const void* make) {
    // The cast is valid because the constructor sets m_context and m_make together, from the same
    // F.
    return (*static_cast<const F*>(make))();
  }
  const void* m_context;
  std::string (*m_make)(const void*);
};

template <typename T>
PropertyValue ToValue(const T& v) {
  // Must come before the integral branches: bool counts as an unsigned integral type and would
  // otherwise be stored as uint64_t.
  if constexpr (std::is_same_v<T, bool>) {
    return PropertyValue(v);
  } else if constexpr (std::is_enum_v<T>) {
    return ToValue(static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return PropertyValue(static_cast<int64_t>(v));
  } else if constexpr (std::is_integral_v<T>) {
    // The cast picks the alternative. A uint8_t fits both int64_t and uint64_t, so passing it
    // uncast would be ambiguous.
    return PropertyValue(static_cast<uint64_t>(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    return PropertyValue(static_cast<double>(v));
  } else {
    return PropertyValue(std::string(v));
  }
}

template <typename T>
T FromValue(const PropertyValue& v, const LazyText& what) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    // The message names what the property holds, not what was offered: a number given to a string
    // property is refused, never formatted.
    throw CKelLogicError("Type mismatch: " + what() + " holds text");
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(FromValue<std::underlying_type_t<T>>(v, what));
  } else if constexpr (std::is_same_v<T, bool>) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<int64_t>(&v)) {
      // Any other number falls through to the throw, so 1 gives true and 2 is an error. A double
      // is refused even when it is 0 or 1.
      if (*i == 0 || *i == 1) return *i == 1;
    } else if (auto* u = std::get_if<uint64_t>(&v)) {
      if (*u <= 1) return *u == 1;
    }
    throw CKelLogicError("Type mismatch: " + what() + " holds a bool");
  } else if constexpr (std::is_floating_point_v<T>) {
    if (auto* d = std::get_if<double>(&v)) return static_cast<T>(*d);
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<T>(*i);
    if (auto* u = std::get_if<uint64_t>(&v)) return static_cast<T>(*u);
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    throw CKelLogicError("Type mismatch: " + what() + " holds a number");
  } else {
    static_assert(std::is_integral_v<T>, "unsupported property value type");
    using L = std::numeric_limits<T>;
    if (auto* i = std::get_if<int64_t>(&v)) {
      // The sign is tested before the cast to uint64_t. Without that, -1 would wrap to the largest
      // uint64_t and pass the upper limit of a uint64_t property.
      bool ok = std::is_signed_v<T>
                    ? (*i >= static_cast<int64_t>(L::min()) && *i <= static_cast<int64_t>(L::max()))
                    : (*i >= 0 && static_cast<uint64_t>(*i) <= static_cast<uint64_t>(L::max()));
      if (!ok) throw CKelLogicError("Value " + std::to_string(*i) + " out of range for " + what());
      return static_cast<T>(*i);
    }
    if (auto* u = std::get_if<uint64_t>(&v)) {
      if (*u > static_cast<uint64_t>(L::max()))
        throw CKelLogicError("Value " + std::to_string(*u) + " out of range for " + what());
      return static_cast<T>(*u);
    }
    if (auto* b = std::get_if<bool>(&v)) return static_cast<T>(*b ? 1 : 0);
    if (auto* d = std::get_if<double>(&v)) {
      // The trunc test refuses fractions and also NaN, which compares unequal to itself. For
      // uint8_t, 200.0 is stored as 200, while 2.5 and 300.0 throw.
      if (std::trunc(*d) != *d || *d < static_cast<double>(L::min()) || *d > static_cast<double>(L::max()))
        throw CKelLogicError("Value " + std::to_string(*d) + " out of range for " + what());
      return static_cast<T>(*d);
    }
    throw CKelLogicError("Type mismatch: " + what() + " holds a number");
  }
}

// Defined in the library for every storage type.
template <>
std::string ToText<bool>(const bool& v);
// The primary template has no body, so a type without a specialisation in this list compiles but
// fails to link.
template <>
std::string ToText<uint8_t>(const uint8_t& v);
template <>
std::string ToText<uint16_t>(const uint16_t& v);
template <>
std::string ToText<uint32_t>(const uint32_t& v);
template <>
std::string ToText<uint64_t>(const uint64_t& v);
template <>
std::string ToText<int64_t>(const int64_t& v);
template <>
std::string ToText<double>(const double& v);
template <>
std::string ToText<std::string>(const std::string& v);
// T appears only in the return type and cannot be deduced, so callers name it, as in
// FromText<T>(text, what).
template <>
bool FromText<bool>(const std::string& t, const LazyText& what);
template <>
uint8_t FromText<uint8_t>(const std::string& t, const LazyText& what);
template <>
uint16_t FromText<uint16_t>(const std::string& t, const LazyText& what);
template <>
uint32_t FromText<uint32_t>(const std::string& t, const LazyText& what);
template <>
uint64_t FromText<uint64_t>(const std::string& t, const LazyText& what);
template <>
int64_t FromText<int64_t>(const std::string& t, const LazyText& what);
template <>
double FromText<double>(const std::string& t, const LazyText& what);
template <>
std::string FromText<std::string>(const std::string& t, const LazyText& what);

}  // namespace property_detail
}  // namespace framework
}  // namespace kel
