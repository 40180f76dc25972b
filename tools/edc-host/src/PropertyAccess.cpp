#include "PropertyAccess.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "NearestNames.h"
#include "SecretMask.h"
#include "kelhost/CollectionProperty.h"
#include "kelhost/MetaClass.h"

namespace edc_host {

using kel::framework::CMetaClass;
using kel::framework::CMetaProperty;
using kel::framework::CScriptable;
using kel::framework::PropertyType;

namespace {

// Calls f with a value of the property type's storage type.
template <typename F>
void VisitStorageType(PropertyType type, F&& f) {
  switch (type) {
    case PropertyType::Bool:
      return f(bool{});
    case PropertyType::U8:
      return f(uint8_t{});
    case PropertyType::U16:
      return f(uint16_t{});
    case PropertyType::U32:
    case PropertyType::Handle:
      return f(uint32_t{});
    case PropertyType::U64:
      return f(uint64_t{});
    case PropertyType::S64:
      return f(int64_t{});
    case PropertyType::Double:
      return f(double{});
    case PropertyType::String:
    case PropertyType::InputFilePath:
      return f(std::string{});
  }
  throw std::logic_error("unknown property type");
}

bool IsMasked(const CMetaProperty& prop) { return SecretMask::IsSecretName(prop.GetName()); }

// Values shown as text that came from outside: strings, paths and enumeration members. Numbers stay as
// they are, so that a short numeric password does not blank a port or a result column.
bool IsText(const CMetaProperty& prop) {
  return prop.IsEnum() || prop.GetType() == PropertyType::String ||
         prop.GetType() == PropertyType::InputFilePath;
}

}  // namespace

std::string ValueProblem(const CMetaProperty& prop, const std::string& text) {
  if (prop.IsEnum()) return std::string();
  bool accepted = true;
  std::string range;  // of the whole-number types
  VisitStorageType(prop.GetType(), [&](auto sample) {
    using T = decltype(sample);
    try {
      const std::string what = prop.GetName();
      (void)kel::framework::property_detail::FromText<T>(text, what);
    } catch (const std::exception&) {
      accepted = false;
    }
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
      range = std::to_string(std::numeric_limits<T>::min()) + " to " +
              std::to_string(std::numeric_limits<T>::max());
  });
  if (accepted) return std::string();
  if (prop.GetType() == PropertyType::Bool) return "\"" + text + "\" is not true or false (bool)";
  if (prop.GetType() == PropertyType::Double) return "\"" + text + "\" is not a number (double)";
  if (range.empty()) return std::string();
  const std::string type = kel::framework::PropertyTypeName(prop.GetType());
  // A whole number the type cannot hold, another number, or no number at all.
  const bool whole = !text.empty() && text.find_first_not_of("+-0123456789") == std::string::npos &&
                     text.find_first_of("0123456789") != std::string::npos;
  char* end = nullptr;
  const bool number = !text.empty() && (std::strtod(text.c_str(), &end), *end == '\0');
  const std::string what = whole    ? text + " is out of range ("
                           : number ? "\"" + text + "\" is not a whole number ("
                                    : "\"" + text + "\" is not a number (";
  return what + type + ", " + range + ")";
}

const CMetaProperty& FindPropertyByName(const CMetaClass& mc, const std::string& name) {
  if (const CMetaProperty* p = mc.FindProperty(name)) return *p;
  std::string known;
  std::vector<std::string> names;
  for (const CMetaProperty* p : mc.GetAllProperties()) {
    known += (known.empty() ? "" : ", ") + p->GetName();
    names.push_back(p->GetName());
  }
  throw std::runtime_error(mc.GetName() + " has no property \"" + name + "\"" + DidYouMean(name, names) +
                           " (known: " + known + ")");
}

void SetPropertyFromTexts(CScriptable& obj, const CMetaProperty& prop,
                          const std::vector<std::string>& items) {
  if (!prop.IsCollection()) {
    if (items.size() != 1)
      throw std::runtime_error("property " + prop.GetName() + " takes a single value, not a list");
    obj.SetFromString(prop.GetId(), items.front());
    return;
  }
  VisitStorageType(prop.GetType(), [&](auto sample) {
    using T = decltype(sample);
    // Parse every item before touching the object, so a bad item changes nothing.
    std::vector<T> values;
    for (const std::string& item : items) {
      if (items.size() == 1 && item.empty()) break;  // an empty value clears the list
      values.push_back(kel::framework::property_detail::FromText<T>(item, "property " + prop.GetName()));
    }
    obj.GetCollection<T>(prop.GetId()).Set(values);
  });
}

void SetHandleProperty(CScriptable& obj, const CMetaProperty& prop, const std::vector<uint32_t>& handles) {
  if (prop.IsCollection()) {
    obj.GetCollection<uint32_t>(prop.GetId()).Set(handles);
    return;
  }
  if (handles.size() != 1)
    throw std::runtime_error("property " + prop.GetName() + " takes a single object, not a list");
  obj.Set(prop.GetId(), handles.front());
}

nlohmann::ordered_json PropertyToJson(const CScriptable& obj, const CMetaProperty& prop,
                                      const SecretMask& mask) {
  if (IsMasked(prop))
    return prop.IsCollection() ? nlohmann::ordered_json::array({SecretMask::kMasked}) : SecretMask::kMasked;
  if (prop.IsEnum() && !prop.IsCollection()) return mask.Apply(obj.GetAsString(prop.GetId()));
  nlohmann::ordered_json out;
  VisitStorageType(prop.GetType(), [&](auto sample) {
    using T = decltype(sample);
    // Texts can carry a password from the input files (an error text, a result column), numbers cannot.
    auto value = [&](const T& v) -> nlohmann::ordered_json {
      if constexpr (std::is_same_v<T, std::string>) {
        return mask.Apply(v);
      } else if constexpr (std::is_floating_point_v<T>) {
        // JSON has no inf or nan: the report says what the table says instead of null.
        if (!std::isfinite(v)) return kel::framework::property_detail::ToText<T>(v);
        return v;
      } else {
        return v;
      }
    };
    if (prop.IsCollection()) {
      out = nlohmann::ordered_json::array();
      for (const T& v : obj.GetCollection<T>(prop.GetId()).GetItems()) out.push_back(value(v));
    } else {
      out = value(obj.Get<T>(prop.GetId()));
    }
  });
  return out;
}

std::string PropertyToText(const CScriptable& obj, const CMetaProperty& prop, const SecretMask& mask) {
  if (IsMasked(prop)) return SecretMask::kMasked;
  const std::string text = obj.GetAsString(prop.GetId());
  return IsText(prop) ? mask.Apply(text) : text;
}

}  // namespace edc_host
