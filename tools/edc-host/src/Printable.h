#pragma once
// Texts from files and peers may hold control characters; raw, a NUL would cut an exception's text short
// and an escape sequence would reach the terminal. Line breaks and tabs stay, the rest is shown as \xNN.
#include <cstdio>
#include <string>

namespace edc_host {

inline std::string Printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace edc_host
