#include "commands/ExternalDeviceOpenWorkspaceCommand.h"

#include "environment/TclInterp.h"
#include "library/ExternalDeviceOption.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceOpenWorkspaceCommand", "framework.Command",
                                               "Open Workspace", ClassShape{true, true, false});

const ClassTable kClassTable = {kClassTags.data(), {}, {}, {}, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceOpenWorkspaceCommand, ::kel::framework::CCommand, kClassTable)

void CExternalDeviceOpenWorkspaceCommand::DoRun() {
  CExternalDeviceOption* options = CExternalDeviceOption::GetCurrentOptionObject();
  if (options == nullptr) return;
  std::string message;
  Tcl_Interp* interp = options->GetTclInterp(message);
  if (interp == nullptr) return;
  const std::string workspace = CExternalDeviceOption::GetWorkspace_TclStyle();
  if (workspace.empty()) return;
  // One literal word: a folder name must never be taken for Tcl.
  std::string result;
  // Quoting keeps the path a single argument of -w: C:/my work would otherwise reach the command
  // as two words. The result text is not examined.
  TCL_EVAL(interp, "vexor::open -w " + TclQuoteWord(workspace), result);
}

}  // namespace configurator
}  // namespace kel
