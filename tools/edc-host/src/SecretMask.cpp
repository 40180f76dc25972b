#include "SecretMask.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "lynrpc/LogString.h"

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
  std::unique_lock<std::shared_mutex> lock(m_mutex);
  AddForm(secret);
  // The traffic log shows texts escaped: a secret holding a quote, a backslash or a control character
  // appears there only in that form.
  AddForm(lynrpc::escape_log_text(secret));
}

void SecretMask::AddForm(const std::string& form) {
  if (m_lookup.count(form)) return;
  m_lookup.insert(std::string_view(m_forms.emplace_back(form)));
  ++m_lengths[form.size()];
  m_firstChars[static_cast<unsigned char>(form.front())] = true;
}

std::string SecretMask::Apply(const std::string& text) const {
  std::shared_lock<std::shared_mutex> lock(m_mutex);
  if (m_lookup.empty()) return text;
  const std::string_view in(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < in.size()) {
    std::size_t matched = 0;
    if (m_firstChars[static_cast<unsigned char>(in[pos])]) {
      // Longest first, so a secret that contains another is masked whole.
      for (const auto& length : m_lengths) {
        const std::size_t len = length.first;
        if (len > in.size() - pos || !m_lookup.count(in.substr(pos, len))) continue;
        const std::size_t end = pos + len;
        const bool alone =
            (pos == 0 || !IsWordChar(in[pos - 1])) && (end >= in.size() || !IsWordChar(in[end]));
        if (len < kMinSubstringSecret && !alone) continue;
        matched = len;
        break;
      }
    }
    if (matched) {
      out += kMasked;
      pos += matched;
    } else {
      out += in[pos++];
    }
  }
  return out;
}

}  // namespace edc_host
