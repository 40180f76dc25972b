/*
 * Fills numbered placeholders in a template taken from the string resources or directly from the
 * caller. ToString builds a new string on each call and leaves the template as it was. An unknown
 * resource id does not fail but yields a text naming the id.
 */
#include "kelhost/ResourceFormatter.h"

#include <cctype>
#include <cstdio>

#include "kelhost/ResourceManager.h"

namespace kel {
namespace framework {

ResourceFormatter::ResourceFormatter(uint64_t resourceId) {
  if (!CResourceManager::Instance().GetStringResource(resourceId, m_text)) {
    char id[32];
    std::snprintf(id, sizeof(id), "0x%llx", static_cast<unsigned long long>(resourceId));
    m_text = std::string("String resource ") + id + " not found";
  }
}

ResourceFormatter ResourceFormatter::FromText(const std::string& text) {
  return ResourceFormatter(FromTextTag{}, text);
}

std::string ResourceFormatter::ToString() const {
  std::string out;
  out.reserve(m_text.size());
  std::size_t i = 0;
  while (i < m_text.size()) {
    if (m_text[i] == '{') {
      std::size_t j = i + 1;
      std::size_t n = 0;
      // Bounded digit count: a huge number is no placeholder and must not overflow.
      while (j < m_text.size() && j - i <= 9 && std::isdigit(static_cast<unsigned char>(m_text[j]))) {
        n = n * 10 + static_cast<std::size_t>(m_text[j] - '0');
        ++j;
      }
      // Numbers start at 1. With arguments x and y, "{2}{3}" becomes "y{3}": what is not a valid
      // placeholder is copied as it stands. Inserted arguments are not scanned again.
      if (j > i + 1 && j < m_text.size() && m_text[j] == '}' && n >= 1 && n <= m_args.size()) {
        out += m_args[n - 1];
        i = j + 1;
        continue;
      }
    }
    out += m_text[i];
    ++i;
  }
  return out;
}

}  // namespace framework
}  // namespace kel
