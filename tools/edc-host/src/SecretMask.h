#pragma once
// Keeps passwords out of everything the shell writes: properties whose name says password are shown as
// "***", and the secret values given in the input files are replaced by "***" wherever they appear in a
// text (status and error texts, log lines), raw or in the escaped form the traffic log shows them in.
// Thread-safe: log lines are masked on the logging threads.
#include <array>
#include <cstddef>
#include <deque>
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace edc_host {

class SecretMask {
 public:
  static constexpr const char* kMasked = "***";

  // True for property and member names that hold a password ("Password", "PrivilegedPassword", ...).
  static bool IsSecretName(const std::string& name);

  // Cost independent of the number of secrets so far: a project of many devices builds in linear time.
  void Add(const std::string& secret);
  // Scans the text once; the cost grows with its length and the number of distinct secret lengths, not
  // with the number of secrets.
  std::string Apply(const std::string& text) const;

 private:
  void AddForm(const std::string& form);

  mutable std::shared_mutex m_mutex;
  std::deque<std::string> m_forms;  // owns the texts the views below point into; never moves them
  std::unordered_set<std::string_view> m_lookup;                 // every form, for the scan
  std::map<std::size_t, std::size_t, std::greater<>> m_lengths;  // distinct lengths, longest first
  std::array<bool, 256> m_firstChars{};  // a position not starting any form is skipped at once
};

}  // namespace edc_host
