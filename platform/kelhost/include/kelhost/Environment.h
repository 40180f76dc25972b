#pragma once
// Process environment. Thread-safe among these calls (one lock), so a test's EnvSet does not race a reader.
#include <string>

namespace kel {
namespace framework {

// 0 and `value` set when the variable exists (possibly empty); -1 and `value` untouched when it is absent.
int EnvGet(const std::string& name, std::string& value);
// 0 on success, -1 when the name is empty or holds "=".
int EnvSet(const std::string& name, const std::string& value);
int EnvUnset(const std::string& name);

}  // namespace framework
}  // namespace kel
