/*
 * Turns text into integers, booleans and doubles, ignoring blanks around the value but refusing
 * leftovers after it. Each parser returns false on bad text and writes out only on success, so a
 * default that the caller put there survives a failure.
 */
#pragma once
// Strict text-to-value parsing shared by property texts and ConvertToType.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

namespace kel {
namespace framework {
namespace text_parse {

inline std::string Trim(const std::string& s) {
  const char* ws = " \t\r\n";
  auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return "";
  auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// Decimal or 0x-hex; the whole text must be used and the value must fit T.
template <typename T>
bool ParseInteger(const std::string& text, T& out) {
  static_assert(std::is_integral_v<T>, "integer types only");
  std::string t = Trim(text);
  if (t.empty()) return false;
  bool neg = t[0] == '-';
  if (neg && !std::is_signed_v<T>) return false;
  std::string digits = (t[0] == '-' || t[0] == '+') ? t.substr(1) : t;
  // strtoull would itself accept a sign or a leading space, so "--5" and "- 5" are turned away
  // here.
  if (digits.empty() || digits[0] == '-' || digits[0] == '+' || digits[0] == ' ') return false;
  int base = 10;
  // A bare "0x" is too short for this branch and fails below, because a decimal read stops at the
  // x.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits = digits.substr(2);
    if (digits.empty() || digits[0] == '-' || digits[0] == '+') return false;
  }
  // strtoull signals overflow through errno and does not reset it on success, so an old ERANGE
  // must be cleared first.
  errno = 0;
  char* end = nullptr;
  unsigned long long mag = std::strtoull(digits.c_str(), &end, base);
  if (errno == ERANGE || end == digits.c_str() || *end != '\0') return false;
  if constexpr (std::is_signed_v<T>) {
    using L = std::numeric_limits<T>;
    if (neg) {
      // The negative side reaches one further: for int8_t, "-128" is accepted and "-129" refused.
      // The minimum is assigned directly because negating its magnitude as a long long would
      // overflow for a 64-bit T.
      if (mag > static_cast<unsigned long long>(L::max()) + 1ULL) return false;
      out = mag == static_cast<unsigned long long>(L::max()) + 1ULL
                ? L::min()
                : static_cast<T>(-static_cast<long long>(mag));
    } else {
      if (mag > static_cast<unsigned long long>(L::max())) return false;
      out = static_cast<T>(mag);
    }
  } else {
    if (mag > static_cast<unsigned long long>(std::numeric_limits<T>::max())) return false;
    out = static_cast<T>(mag);
  }
  return true;
}

inline bool ParseBool(const std::string& text, bool& out) {
  std::string t = Trim(text);
  for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (t == "true" || t == "1") {
    out = true;
    return true;
  }
  if (t == "false" || t == "0") {
    out = false;
    return true;
  }
  return false;
}

inline bool ParseDouble(const std::string& text, double& out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // "1e999" sets ERANGE and is refused, while "inf" and "nan" pass, since strtod reads them as
  // numbers.
  if (end == t.c_str() || *end != '\0' || errno == ERANGE) return false;
  out = v;
  return true;
}

}  // namespace text_parse
}  // namespace framework
}  // namespace kel
