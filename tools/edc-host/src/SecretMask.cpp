#include "SecretMask.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace edc_host {

namespace {

// Secrets this short would mask ordinary words and numbers inside other text, so they are masked only
// where they stand alone.
constexpr std::size_t kMinSubstringSecret = 4;

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

bool SecretMask::IsSecretName(const std::string& name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("password") != std::string::npos || lower.find("passwd") != std::string::npos;
}

void SecretMask::Add(const std::string& secret) {
  if (secret.empty() || secret == kMasked) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_secrets.insert(secret);
}

std::string SecretMask::Apply(const std::string& text) const {
  std::vector<std::string> secrets;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    secrets.assign(m_secrets.begin(), m_secrets.end());
  }
  // Longest first, so a secret that contains another is masked whole.
  std::sort(secrets.begin(), secrets.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::string out = text;
  for (const std::string& s : secrets) {
    const bool wholeWordOnly = s.size() < kMinSubstringSecret;
    std::size_t pos = 0;
    while ((pos = out.find(s, pos)) != std::string::npos) {
      const std::size_t end = pos + s.size();
      const bool alone =
          (pos == 0 || !IsWordChar(out[pos - 1])) && (end >= out.size() || !IsWordChar(out[end]));
      if (wholeWordOnly && !alone) {
        pos = end;
        continue;
      }
      out.replace(pos, s.size(), kMasked);
      pos += 3;
    }
  }
  return out;
}

}  // namespace edc_host
