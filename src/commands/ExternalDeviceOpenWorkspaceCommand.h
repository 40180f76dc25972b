#pragma once
// Asks the Vantor application to open the template workspace; internal. Made by the host's sequencer and run
// on a command task under the task hold.
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "kelhost/Command.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceOpenWorkspaceCommand : public ::kel::framework::CCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31038000;

  CExternalDeviceOpenWorkspaceCommand() = default;
  ~CExternalDeviceOpenWorkspaceCommand() override = default;

  // Has the Vantor application open the template workspace through the project's Tcl interpreter. Ends
  // normally whatever the outcome; without an interpreter or a workspace nothing is evaluated.
  void DoRun() override;
};

}  // namespace configurator
}  // namespace kel
