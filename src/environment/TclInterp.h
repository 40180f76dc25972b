#pragma once
// The plug-in's Tcl interpreter: the Tcl library is loaded at run time and only a handful of its entry
// points are used. An interpreter belongs to the thread that made it; none is ever shared between threads.
#include <string>

struct Tcl_Interp;

namespace kel {
namespace configurator {

// Loads the Tcl shared library beside `tclLibPath` (else the loader's own search), creates an interpreter
// and bootstraps it with the Tcl library, the Vantor packages "vexor" 1.4 and "edc" 3.4. `tclLibPath` is
// replaced by its absolute form. On failure `interp` is null (an interpreter made on the way is deleted)
// and `message` holds the reason; on success `message` holds the result of the last script.
bool InitTclInterp(Tcl_Interp*& interp, std::string& tclLibPath, const std::string& vantorPath,
                   const std::string& scriptPath, std::string& message);

// Evaluates `script`. A Tcl error, or a normal end whose result holds "EDC_Error_Info", is a failure;
// `result` receives the trimmed result or the failure text.
bool TCL_EVAL(Tcl_Interp* interp, const std::string& script, std::string& result);

// Deletes an interpreter made by InitTclInterp; null is ignored.
void DelTclInterp(Tcl_Interp* interp);

// `text` as one Tcl word that is taken literally: the brace form for ordinary text, every special
// character escaped otherwise, so no path can end the word early or start a substitution.
std::string TclQuoteWord(const std::string& text);

// Where the Tcl script library was found (the first source that gives a folder holding "init.tcl"), or why
// it was not: NoSearchPath when "PATH" is empty, None when nothing on it led to one.
enum class TclLibSource { None, NoSearchPath, HostConfiguration, TclLibraryEnv, TclLibPathEnv, ShellOnPath };

// Looks for the Tcl script library: the host setting "system.tclLibraryPath", "TCL_LIBRARY",
// "TCLLIBPATH", then the "tcl8.N" folder beside the "tclsh" found on "PATH". Fills `path` with the
// absolute folder when found; leaves it untouched otherwise.
TclLibSource FindTclLibrary(std::string& path);

}  // namespace configurator
}  // namespace kel
