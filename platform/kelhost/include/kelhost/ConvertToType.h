#pragma once
// Text to number (and bool) conversion of the host. Integers take decimal or 0x-hex text; surrounding
// blanks are ignored; the whole text must be used and the value must fit T. Bools take true/false/1/0.
// Defined for bool, int8..int64, uint8..uint64, float, double and std::string.
#include <string>

namespace kel {
namespace framework {

[[noreturn]] void ThrowConversionError(const std::string& text, const char* type);
template <typename T>
const char* TypeNameOf();

// False (out unchanged) when the text is not a T.
template <typename T>
bool ConvertToType(T& out, const std::string& text);

// Throws CKelRunTimeError "Cannot convert \"<text>\" to <type>" when the text is not a T.
template <typename T>
T ConvertToType(const std::string& text) {
  T v{};
  if (!ConvertToType<T>(v, text)) ThrowConversionError(text, TypeNameOf<T>());
  return v;
}

}  // namespace framework
}  // namespace kel
