#pragma once
// Text helpers. Case rules are ASCII only.
#include <string>
#include <vector>

namespace kel {
namespace framework {

// Static; thread-safe.
class StringUtil {
 public:
  // Characters removed by the trims when none are given: blank, tab, CR, LF.
  static const char* const kWhitespace;

  static std::string Trim(const std::string& text, const char* chars = kWhitespace);
  static std::string TrimLeft(const std::string& text, const char* chars = kWhitespace);
  static std::string TrimRight(const std::string& text, const char* chars = kWhitespace);

  static std::string ToLower(const std::string& text);
  static std::string ToUpper(const std::string& text);
  // <0, 0, >0 like strcmp, ignoring case.
  static int CompareNoCase(const std::string& a, const std::string& b);
  static bool EqualsNoCase(const std::string& a, const std::string& b);

  static bool StartsWith(const std::string& text, const std::string& prefix, bool ignoreCase = false);
  static bool EndsWith(const std::string& text, const std::string& suffix, bool ignoreCase = false);
  static bool Contains(const std::string& text, const std::string& part, bool ignoreCase = false);

  // Pieces between any of the delimiter characters; empty pieces are dropped ("a;;b" gives a, b).
  static std::vector<std::string> Tokenize(const std::string& text, const std::string& delimiters);
  // Pieces between each occurrence of `separator`, empty ones kept ("a,,b" gives a, "", b). An empty
  // separator gives the whole text.
  static std::vector<std::string> Split(const std::string& text, const std::string& separator);
  static std::string Join(const std::vector<std::string>& parts, const std::string& separator);

  // Every non-overlapping occurrence, left to right; the replacement is not searched again. An empty `from`
  // changes nothing.
  static std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);
};

// Case-insensitive less-than for std::map / std::set keys.
struct CaselessStringCmp {
  bool operator()(const std::string& a, const std::string& b) const {
    return StringUtil::CompareNoCase(a, b) < 0;
  }
};

}  // namespace framework
}  // namespace kel
