#pragma once
// Writing one key into a settings file such as edcconfig.ini, keeping every other line as it stands.
#include <string>

namespace kel {
namespace configurator {

// Sets `key` = `value` in `section` of `file`: a key line of that name in the section is replaced where it
// stands, a section without the key gets it right after its header, and a missing file or section gets
// "\n[section]\nkey=value\n" appended. Names match without regard to case; `key` is written as given.
// Returns false (after an Error line on the user logger) when the file cannot be read or rewritten; the
// file is then left as it was.
bool WriteSettingsKey(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& value);

}  // namespace configurator
}  // namespace kel
