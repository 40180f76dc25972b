#pragma once
// Sets (or, with nullopt, removes) an environment variable for the scope and restores it after.
#include <optional>
#include <string>

#include "kelhost/Environment.h"

namespace edc_test_support {

class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const std::optional<std::string>& value) : m_name(name) {
    std::string old;
    if (kel::framework::EnvGet(name, old) == 0) m_old = old;
    Apply(value);
  }
  ~ScopedEnv() { Apply(m_old); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Apply(const std::optional<std::string>& value) {
    if (value) {
      kel::framework::EnvSet(m_name, *value);
    } else {
      kel::framework::EnvUnset(m_name);
    }
  }
  std::string m_name;
  std::optional<std::string> m_old;
};

}  // namespace edc_test_support
