#pragma once
// What device output goes through before it leaves the runner: valid UTF-8, secrets masked, and, for the
// excerpt in an error text, one line with control characters escaped.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantor_agent {

// Whether `text` is empty or only spaces, tabs and line ends; and `text` without them at either end.
bool IsBlankText(const std::string& text);
std::string Trimmed(const std::string& text);

// `bytes` as valid UTF-8: every byte that does not start a well-formed sequence, and every NUL, becomes
// U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// The last `count` characters (code points) of valid UTF-8 text.
std::string LastCharacters(const std::string& utf8, std::size_t count);

// `text` in double quotes on one line: \n, \t, \", \\ and \xNN for the other control characters.
std::string Quoted(const std::string& text);

// Replaces every occurrence of each secret with "***". Empty secrets are ignored.
class SecretMask {
 public:
  void add(const std::string& secret);
  std::string operator()(std::string text) const;

 private:
  std::vector<std::string> m_secrets;  // longest first, so that a secret inside another leaves no rest
};

}  // namespace vantor_agent
