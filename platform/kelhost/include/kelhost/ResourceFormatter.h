#pragma once
// Fills the {1}, {2}, ... placeholders of a text, usually a string resource, with arguments in order.
//   std::string s = ResourceFormatter(0x31000003) << requestName;
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace kel {
namespace framework {

// A value object used on one thread; reads CResourceManager once, at construction.
class ResourceFormatter {
 public:
  // The text of a registered resource. An unknown id formats as "String resource 0x... not found", so a
  // log line never fails because of a missing registration.
  explicit ResourceFormatter(uint64_t resourceId);
  static ResourceFormatter FromText(const std::string& text);

  // Appends the next argument ({1} for the first); anything streamable.
  template <typename T>
  ResourceFormatter& Arg(const T& value) {
    std::ostringstream out;
    out << value;
    m_args.push_back(out.str());
    return *this;
  }
  template <typename T>
  ResourceFormatter& operator<<(const T& value) {
    return Arg(value);
  }

  // {n} with 1 <= n <= argument count is replaced by argument n; every other brace text stays as it is.
  // Argument texts are not scanned again.
  std::string ToString() const;
  operator std::string() const { return ToString(); }

  template <typename... Args>
  static std::string Format(uint64_t resourceId, const Args&... args) {
    ResourceFormatter f(resourceId);
    (f.Arg(args), ...);
    return f.ToString();
  }

 private:
  struct FromTextTag {};
  ResourceFormatter(FromTextTag, const std::string& text) : m_text(text) {}

  std::string m_text;
  std::vector<std::string> m_args;
};

}  // namespace framework
}  // namespace kel
