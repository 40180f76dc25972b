#pragma once
// Keeps passwords out of everything the shell writes: properties whose name says password are shown as
// "***", and the secret values given in the input files are replaced by "***" wherever they appear in a
// text (status and error texts, log lines). Thread-safe: log lines are masked on the logging threads.
#include <mutex>
#include <set>
#include <string>

namespace edc_host {

class SecretMask {
 public:
  static constexpr const char* kMasked = "***";

  // True for property and member names that hold a password ("Password", "PrivilegedPassword", ...).
  static bool IsSecretName(const std::string& name);

  void Add(const std::string& secret);
  std::string Apply(const std::string& text) const;

 private:
  mutable std::mutex m_mutex;
  std::set<std::string> m_secrets;
};

}  // namespace edc_host
