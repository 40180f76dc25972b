#include "environment/TclInterp.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/regex.hpp>

#include "frame/Logging.h"
#include "kelhost/Directory.h"
#include "kelhost/Dll.h"
#include "kelhost/Environment.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/Path.h"
#include "kelhost/StringUtil.h"

using kel::framework::Path;

namespace kel {
namespace configurator {

namespace {

using TclCreateInterpFn = Tcl_Interp* (*)();
using TclDeleteInterpFn = void (*)(Tcl_Interp*);
using TclFindExecutableFn = void (*)(const char*);
using TclEvalFn = int (*)(Tcl_Interp*, const char*);
using TclSetVarFn = const char* (*)(Tcl_Interp*, const char*, const char*, int);
using TclGetStringResultFn = const char* (*)(Tcl_Interp*);

// Resolved by the last InitTclInterp that got as far as the lookup; the library stays loaded.
TclCreateInterpFn g_createInterp = nullptr;
TclDeleteInterpFn g_deleteInterp = nullptr;
TclFindExecutableFn g_findExecutable = nullptr;
TclEvalFn g_eval = nullptr;
TclSetVarFn g_setVar = nullptr;
TclGetStringResultFn g_getStringResult = nullptr;

constexpr int kTclError = 1;
constexpr int kTclGlobalOnly = 1;
constexpr const char kTclSharedLibrary[] = "libtcl8.6.so";
constexpr const char kFailPrefix[] = "Failed to start the Tcl processor: ";

template <typename Fn>
bool Resolve(void* library, const char* name, Fn& target, std::string& message) {
  void* symbol = framework::DllSymbol(library, name);
  if (symbol == nullptr) {
    message = std::string(kFailPrefix) + "symbol " + name + " not found";
    return false;
  }
  target = reinterpret_cast<Fn>(symbol);
  return true;
}

// A folder that holds "init.tcl".
bool IsTclLibrary(const std::string& dir) {
  return !dir.empty() && Path::DirectoryExists(dir) && Path::FileExists(Path::JoinPath(dir, "init.tcl"));
}

bool FromEnvironment(const char* name, std::string& path) {
  std::string value;
  if (framework::EnvGet(name, value) == -1 || value.empty() || !IsTclLibrary(value)) return false;
  path = Path::GetAbsolutePath(value);
  return true;
}

// The "tcl8.N" folder under the "lib" beside the first "tclsh" on "PATH".
bool FromShellOnPath(const std::string& pathVar, std::string& path) {
  std::string shellDir;
  for (const std::string& entry :
       framework::StringUtil::Tokenize(pathVar, std::string(1, Path::kListSeparator))) {
    if (entry.empty()) continue;
    if (Path::FileExists(Path::JoinPath(entry, "tclsh")) ||
        Path::FileExists(Path::JoinPath(entry, "tclsh8.6"))) {
      shellDir = entry;
      break;
    }
  }
  if (shellDir.empty()) return false;
  const std::string root = Path::GetAbsolutePath(Path::JoinPath(shellDir, "../lib"));
  framework::CDirectory dir;
  if (!dir.Open(root)) return false;
  static const boost::regex kTclFolder("tcl8\\.[\\d]+");
  std::string name;
  std::string candidate;
  while (dir.GetNextFileName(name)) {
    if (name == "." || name == "..") continue;
    // The name first: a lib folder holds many entries, and only one of them needs looking at.
    if (!boost::regex_match(name, kTclFolder)) continue;
    const std::string full = Path::JoinPath(root, name);
    if (Path::DirectoryExists(full)) {
      candidate = full;
      break;
    }
  }
  if (candidate.empty() || !Path::FileExists(Path::JoinPath(candidate, "init.tcl"))) return false;
  path = Path::GetAbsolutePath(candidate);
  return true;
}

bool NeedsEscaping(const std::string& text) {
  for (unsigned char c : text) {
    if (c == '{' || c == '}' || c == '\\' || c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

}  // namespace

std::string TclQuoteWord(const std::string& text) {
  // Inside braces nothing is substituted; only braces, backslashes and control characters can break out.
  if (!NeedsEscaping(text)) return "{" + text + "}";
  static const char kHex[] = "0123456789abcdef";
  std::string word;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      word += "\\u00";
      word += kHex[c >> 4];
      word += kHex[c & 0xf];
    } else if (std::string("{}[]$\\\"; #").find(static_cast<char>(c)) != std::string::npos) {
      word += '\\';
      word += static_cast<char>(c);
    } else {
      word += static_cast<char>(c);
    }
  }
  return word;
}

TclLibSource FindTclLibrary(std::string& path) {
  const std::string configured = framework::KelSystemConfiguration::GetKey("system.tclLibraryPath", "", true);
  if (IsTclLibrary(configured)) {
    path = Path::GetAbsolutePath(configured);
    return TclLibSource::HostConfiguration;
  }
  if (FromEnvironment("TCL_LIBRARY", path)) return TclLibSource::TclLibraryEnv;
  if (FromEnvironment("TCLLIBPATH", path)) return TclLibSource::TclLibPathEnv;
  std::string pathVar;
  if (framework::EnvGet("PATH", pathVar) == -1) pathVar.clear();
  if (pathVar.empty()) return TclLibSource::NoSearchPath;
  if (FromShellOnPath(pathVar, path)) return TclLibSource::ShellOnPath;
  return TclLibSource::None;
}

bool InitTclInterp(Tcl_Interp*& interp, std::string& tclLibPath, const std::string& vantorPath,
                   const std::string& scriptPath, std::string& message) {
  interp = nullptr;
  const std::string initCommand = "source " + TclQuoteWord(tclLibPath + "/init.tcl");
  const std::string packageCommand = "source " + TclQuoteWord(tclLibPath + "/package.tcl");
  tclLibPath = Path::GetAbsolutePath(tclLibPath);

  const std::size_t libPos = tclLibPath.rfind("/lib");
  const std::string root = libPos == std::string::npos ? tclLibPath : tclLibPath.substr(0, libPos);
  std::string library = Path::JoinPath(root + "/lib", kTclSharedLibrary);
  if (!Path::FileExists(library)) {
    // No private copy beside the script library: the system's one, found by the loader.
    library = kTclSharedLibrary;
  }
  std::string openError;
  void* handle = framework::DllOpen(library, openError);
  if (handle == nullptr) {
    message = library == kTclSharedLibrary ? std::string(kFailPrefix) + "can't find TCL SharedLibraryPath "
                                           : std::string(kFailPrefix) + openError;
    return false;
  }
  if (!Resolve(handle, "Tcl_CreateInterp", g_createInterp, message) ||
      !Resolve(handle, "Tcl_DeleteInterp", g_deleteInterp, message) ||
      !Resolve(handle, "Tcl_FindExecutable", g_findExecutable, message) ||
      !Resolve(handle, "Tcl_Eval", g_eval, message) || !Resolve(handle, "Tcl_SetVar", g_setVar, message) ||
      !Resolve(handle, "Tcl_GetStringResult", g_getStringResult, message)) {
    return false;
  }

  g_findExecutable("");
  Tcl_Interp* created = g_createInterp();
  if (created == nullptr) {
    message = std::string(kFailPrefix) + "failed to create the TCL interpreter";
    return false;
  }
  g_setVar(created, "tcl_library", tclLibPath.c_str(), kTclGlobalOnly);

  const std::string scripts[] = {
      "pwd",
      initCommand,
      packageCommand,
      "set auto_path [ linsert $auto_path 0 " + TclQuoteWord(vantorPath + "/tcl") + " ]",
      "set auto_path [ linsert $auto_path 0 " + TclQuoteWord(scriptPath) + " ]",
      "package require vexor " + std::string("1.4"),
      "package require edc " + std::string("3.4"),
  };
  for (const std::string& script : scripts) {
    if (!TCL_EVAL(created, script, message)) {
      g_deleteInterp(created);
      return false;
    }
  }
  interp = created;
  return true;
}

bool TCL_EVAL(Tcl_Interp* interp, const std::string& script, std::string& result) {
  static const std::string kP0 = "TCL_EVAL Run \"";
  static const std::string kP1 = "\" failed. Error info is: ";
  static const std::string kP2 = "\" failed. Error info: ";
  static const std::string kP3 = "\" succesfully. The Result: ";
  if (interp == nullptr || g_eval == nullptr || g_getStringResult == nullptr) {
    result = kP0 + script + kP1 + "no Tcl interpreter";
    EDC_LOG_DEBUG(result);
    return false;
  }
  const int code = g_eval(interp, script.c_str());
  const char* raw = g_getStringResult(interp);
  std::string text = raw != nullptr ? raw : "";
  if (code == kTclError) {
    result = kP0 + script + kP1 + text;
    EDC_LOG_DEBUG(result);
    return false;
  }
  boost::algorithm::trim(text);
  if (text.find("EDC_Error_Info") != std::string::npos) {
    result = kP0 + script + kP2 + text;
    EDC_LOG_DEBUG(result);
    return false;
  }
  result = text;
  EDC_LOG_DEBUG(kP0 << script << kP3 << result);
  return true;
}

void DelTclInterp(Tcl_Interp* interp) {
  if (interp != nullptr && g_deleteInterp != nullptr) g_deleteInterp(interp);
}

}  // namespace configurator
}  // namespace kel
