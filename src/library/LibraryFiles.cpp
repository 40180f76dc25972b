/*
 * Supplies the file steps, the nested save of the mapping files and the type-name checks that the
 * library commands share. The functions keep no state between calls, and failures travel to the
 * calling command as exceptions or as entries in its validation context.
 */
#include "library/LibraryFiles.h"

#include <boost/filesystem.hpp>
#include <cstdio>

#include "kelhost/Command.h"
#include "kelhost/Exceptions.h"
#include "kelhost/ScriptableCreator.h"
#include "library/ExternalDeviceSaveCommandMappingCommand.h"

namespace kel {
namespace configurator {

namespace fs = boost::filesystem;

void ReplaceFile(const std::string& from, const std::string& to) {
  if (fs::exists(to)) fs::remove(to);
  fs::copy_file(from, to);
}

uint64_t LastWriteTime(const std::string& path) { return static_cast<uint64_t>(fs::last_write_time(path)); }

void RunSaveMapping() {
  auto* save = dynamic_cast<::kel::framework::CCommand*>(
      ::kel::framework::CScriptableCreator::Create(CExternalDeviceSaveCommandMappingCommand::CLASS_ID));
  if (save == nullptr)
    throw ::kel::framework::CCommandErrorException("The save-mapping command could not be created");
  save->Reset();
  const bool passed = save->Execute(false);
  // The text is copied before MarkDelete, after which the command is not touched, and the throw
  // comes last so that a failed save is marked for deletion too.
  const std::string error = save->GetErrorText();
  save->MarkDelete();
  if (!passed) throw ::kel::framework::CCommandErrorException(error);
}

void ReportValidationError(::kel::framework::CBaseValidationContext& ctx, const char* module, int line,
                           const std::string& commandName, const std::string& text) {
  ctx.AddValidationError(std::string(module) + ":" + std::to_string(line), commandName + " :" + text);
}

namespace {

bool IsControl(char c) {
  // Where char is signed, a UTF-8 byte such as 0xC3 would be -61 and pass for a control character
  // below 0x20.
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

}  // namespace

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

bool IsLibraryTypeName(const std::string& name) {
  if (IsBlank(name)) return false;
  // Only the whole name counts: "a..b" is accepted, since without a separator it still names one
  // folder.
  if (name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || IsControl(c)) return false;
  }
  return true;
}

std::string PrintableTypeName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (IsControl(c)) {
      // The escape needs five bytes with its terminator: a newline becomes \x0A.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace configurator
}  // namespace kel
