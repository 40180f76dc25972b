/*
 * Specializes text conversion for the integer types, bool, double, float and string. Each type has
 * a pair: TypeNameOf gives the name to show, and ConvertToType writes the value and tells by its
 * result whether the text was accepted. ThrowConversionError is the throwing counterpart for
 * callers that treat bad text as an error.
 */
#include "kelhost/ConvertToType.h"

#include <cstdint>

#include "kelhost/Exceptions.h"
#include "model/TextParse.h"

namespace kel {
namespace framework {

// For "abc" and int32_t the message reads: Cannot convert "abc" to int32_t.
void ThrowConversionError(const std::string& text, const char* type) {
  throw CKelRunTimeError("Cannot convert \"" + text + "\" to " + type);
}

// Generates both specializations for one type. #T turns the argument into text exactly as written,
// so the entry for uint8_t reports "uint8_t". The parser receives out with its real type, not a
// wider integer that would need a range check here.
#define KEL_INTEGER_CONVERSION(T)                           \
  template <>                                               \
  const char* TypeNameOf<T>() {                             \
    return #T;                                              \
  }                                                         \
  template <>                                               \
  bool ConvertToType<T>(T & out, const std::string& text) { \
    return text_parse::ParseInteger(text, out);             \
  }

KEL_INTEGER_CONVERSION(int8_t)
KEL_INTEGER_CONVERSION(int16_t)
KEL_INTEGER_CONVERSION(int32_t)
KEL_INTEGER_CONVERSION(int64_t)
KEL_INTEGER_CONVERSION(uint8_t)
KEL_INTEGER_CONVERSION(uint16_t)
KEL_INTEGER_CONVERSION(uint32_t)
KEL_INTEGER_CONVERSION(uint64_t)
#undef KEL_INTEGER_CONVERSION

// long long is a distinct type from int64_t (long) here; callers use both.
template <>
const char* TypeNameOf<long long>() {
  return "long long";
}
template <>
bool ConvertToType<long long>(long long& out, const std::string& text) {
  return text_parse::ParseInteger(text, out);
}
template <>
const char* TypeNameOf<unsigned long long>() {
  return "unsigned long long";
}
template <>
bool ConvertToType<unsigned long long>(unsigned long long& out, const std::string& text) {
  return text_parse::ParseInteger(text, out);
}

template <>
const char* TypeNameOf<bool>() {
  return "bool";
}
template <>
bool ConvertToType<bool>(bool& out, const std::string& text) {
  // Which spellings count as true or false is decided by ParseBool alone.
  return text_parse::ParseBool(text, out);
}

template <>
const char* TypeNameOf<double>() {
  return "double";
}
template <>
bool ConvertToType<double>(double& out, const std::string& text) {
  return text_parse::ParseDouble(text, out);
}

template <>
const char* TypeNameOf<float>() {
  return "float";
}
template <>
bool ConvertToType<float>(float& out, const std::string& text) {
  // Parses into a double first, so out keeps its old value when the text is rejected. The cast
  // then rounds to float precision: "0.1" becomes about 0.100000001.
  double d = 0;
  if (!text_parse::ParseDouble(text, d)) return false;
  out = static_cast<float>(d);
  return true;
}

template <>
const char* TypeNameOf<std::string>() {
  return "string";
}
template <>
bool ConvertToType<std::string>(std::string& out, const std::string& text) {
  // Any text is accepted unchanged, including an empty one, so this conversion has no failing
  // case.
  out = text;
  return true;
}

}  // namespace framework
}  // namespace kel
