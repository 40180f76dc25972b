/*
 * String helpers that return new values and leave their arguments unchanged. Case is folded byte
 * by byte with the C library, so the result depends on the C locale and multi-byte characters are
 * not treated as units. The case-blind tests build on one another: StartsWith and EndsWith use
 * EqualsNoCase, which uses CompareNoCase.
 */
#include "kelhost/StringUtil.h"

#include <algorithm>
#include <cctype>

namespace kel {
namespace framework {

const char* const StringUtil::kWhitespace = " \t\r\n";

namespace {
// The inner cast is needed because tolower is undefined for negative values other than EOF.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
}  // namespace

std::string StringUtil::Trim(const std::string& text, const char* chars) {
  return TrimLeft(TrimRight(text, chars), chars);
}

std::string StringUtil::TrimLeft(const std::string& text, const char* chars) {
  const std::size_t start = text.find_first_not_of(chars);
  return start == std::string::npos ? std::string() : text.substr(start);
}

std::string StringUtil::TrimRight(const std::string& text, const char* chars) {
  const std::size_t end = text.find_last_not_of(chars);
  // The index is that of the last character kept, hence the plus one for the length.
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string StringUtil::ToLower(const std::string& text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}

std::string StringUtil::ToUpper(const std::string& text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  return out;
}

int StringUtil::CompareNoCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes above 127 sort after ASCII whether or not char is signed on
    // the platform.
    const unsigned char ca = static_cast<unsigned char>(Lower(a[i]));
    const unsigned char cb = static_cast<unsigned char>(Lower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // Equal over the common length, so the shorter text sorts first: "ab" comes before "ABC".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool StringUtil::EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool StringUtil::StartsWith(const std::string& text, const std::string& prefix, bool ignoreCase) {
  if (prefix.size() > text.size()) return false;
  const std::string head = text.substr(0, prefix.size());
  return ignoreCase ? EqualsNoCase(head, prefix) : head == prefix;
}

bool StringUtil::EndsWith(const std::string& text, const std::string& suffix, bool ignoreCase) {
  // Without this check the subtraction below would wrap around and substr would throw.
  if (suffix.size() > text.size()) return false;
  const std::string tail = text.substr(text.size() - suffix.size());
  return ignoreCase ? EqualsNoCase(tail, suffix) : tail == suffix;
}

bool StringUtil::Contains(const std::string& text, const std::string& part, bool ignoreCase) {
  if (!ignoreCase) return text.find(part) != std::string::npos;
  // An empty part is found in every text, with or without case.
  return ToLower(text).find(ToLower(part)) != std::string::npos;
}

// Each character of delimiters separates on its own, and runs of them count as one, so no token is
// empty: ",a,,b" with "," gives a and b.
std::vector<std::string> StringUtil::Tokenize(const std::string& text, const std::string& delimiters) {
  std::vector<std::string> tokens;
  std::size_t start = text.find_first_not_of(delimiters);
  while (start != std::string::npos) {
    const std::size_t end = text.find_first_of(delimiters, start);
    tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = text.find_first_not_of(delimiters, end);
  }
  return tokens;
}

std::vector<std::string> StringUtil::Split(const std::string& text, const std::string& separator) {
  // An empty separator would match at the same place forever, so the text comes back whole.
  if (separator.empty()) return {text};
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    // Empty parts are kept, unlike in Tokenize: "a,,b" with "," gives "a", "" and "b", and an
    // empty text gives one empty part. Join with the same separator restores the text.
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

std::string StringUtil::Join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

std::string StringUtil::ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
  // An empty search text would match without ever moving start forward.
  if (from.empty()) return text;
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(from, start);
    if (at == std::string::npos) break;
    out.append(text, start, at - start);
    out += to;
    // The search goes on in the source text behind the match, so inserted text is not replaced
    // again: "a" to "aa" turns "aba" into "aabaa".
    start = at + from.size();
  }
  out.append(text, start, std::string::npos);
  return out;
}

}  // namespace framework
}  // namespace kel
