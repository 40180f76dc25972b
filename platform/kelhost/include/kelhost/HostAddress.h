#pragma once
// A device's host address: a host name or an IP address, as text.
#include <string>

namespace kel {
namespace core {

class CHostAddress {
 public:
  CHostAddress() = default;
  explicit CHostAddress(const std::string& text) : m_text(text) {}
  const std::string& ToString() const { return m_text; }
  bool IsEmpty() const { return m_text.empty(); }
  friend bool operator==(const CHostAddress& a, const CHostAddress& b) { return a.m_text == b.m_text; }

 private:
  std::string m_text;
};

}  // namespace core
}  // namespace kel
