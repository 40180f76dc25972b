#pragma once
// Steps shared by the library commands (add, delete and sync of device types), on Boost.Filesystem,
// and the check that keeps a device type's name inside the template library. Stateless; used under the
// task hold from the command's thread. Unless said otherwise a failing file step throws
// boost::filesystem::filesystem_error, which fails the running command with its text.
#include <cstdint>
#include <string>

#include "kelhost/ValidationContext.h"

namespace kel {
namespace configurator {

// A copy never overwrites, so an existing `to` is removed first.
void ReplaceFile(const std::string& from, const std::string& to);

// Seconds since 1970-01-01 UTC.
uint64_t LastWriteTime(const std::string& path);

// Runs a save-mapping command with no parent to its end and deletes it. Throws CCommandErrorException with
// the save's own text when it fails, so that the caller does not pass on a library left half-written.
void RunSaveMapping();

// Empty, or blanks only.
bool IsBlank(const std::string& text);

// A device type's name is joined into paths that are created, copied into and removed with everything in
// them: it must name one folder inside the library. False for a name that is empty after trimming, "." or
// "..", or that holds "/", "\", NUL or another control character.
bool IsLibraryTypeName(const std::string& name);

// Reports `text` as a validation error of the command at source line `line` of `module`.
void ReportValidationError(::kel::framework::CBaseValidationContext& ctx, const char* module, int line,
                           const std::string& commandName, const std::string& text);

// The name for a message: in double quotes, control characters as \xNN.
std::string PrintableTypeName(const std::string& name);

}  // namespace configurator
}  // namespace kel
