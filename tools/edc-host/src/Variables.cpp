/*
 * Keeps name and value pairs and replaces references to them in a text, in one pass from left to
 * right. Lookup is a linear search by exact name. Since a name already present is not added again,
 * callers must add the values that take precedence first.
 */
#include "Variables.h"

#include <algorithm>
#include <cctype>

#include "NearestNames.h"

namespace edc_host {

bool IsVariableName(const std::string& name) {
  // The cast matters because the ctype functions are undefined for negative char values.
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

void Variables::Add(const std::string& name, const std::string& value) {
  if (!Has(name)) m_values.emplace_back(name, value);
}

bool Variables::Has(const std::string& name) const {
  return std::any_of(m_values.begin(), m_values.end(), [&](const auto& v) { return v.first == name; });
}

std::string Variables::Expand(const std::string& text) const {
  std::string out;
  for (std::string::size_type i = 0; i < text.size();) {
    // This test comes first, or the first "$" would be copied alone and the rest taken for a
    // variable. "$${A}" gives "${A}".
    if (text.compare(i, 3, "$${") == 0) {
      out += "${";
      i += 3;
      continue;
    }
    if (text.compare(i, 2, "${") != 0) {
      out += text[i++];
      continue;
    }
    const std::string::size_type close = text.find('}', i + 2);
    if (close == std::string::npos)
      throw std::runtime_error("\"${\" without its closing \"}\"; write \"$${\" for a literal \"${\"");
    // For "${dataDir}" at i = 0, close is 9 and the name is the 7 characters from position 2.
    const std::string name = text.substr(i + 2, close - i - 2);
    const auto found =
        std::find_if(m_values.begin(), m_values.end(), [&](const auto& v) { return v.first == name; });
    if (found == m_values.end()) {
      std::vector<std::string> known;
      for (const auto& v : m_values) known.push_back(v.first);
      std::string list;
      for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
      throw std::runtime_error("unknown variable \"${" + name + "}\"" + DidYouMean(name, known) +
                               "; known: " + list + "; give it with --var " +
                               (IsVariableName(name) ? name : std::string("NAME")) +
                               "=VALUE or under \"variables:\" in the sequence, or write \"$${\" for a "
                               "literal \"${\"");
    }
    // The value goes straight to the output and is not scanned again, so a "${" inside it stays as
    // text.
    out += found->second;
    i = close + 1;
  }
  return out;
}

}  // namespace edc_host
