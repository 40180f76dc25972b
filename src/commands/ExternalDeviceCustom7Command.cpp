#include "commands/ExternalDeviceCustom7Command.h"

#include "library/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustom7CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags(
    "ExternalDeviceCustom7Command", "ExternalDeviceCustomBaseCommand", "Custom Command 7", kCreatableClass);

const ClassTable kClassTable = {kClassTags.data(), {}, {}, {}, kCustomCommandClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom7Command, CExternalDeviceCustomBaseCommand, kClassTable)

bool CExternalDeviceCustom7Command::OnInit() {
  // The base fills the handle list with the active project and sets the wait to 120 seconds.
  CExternalDeviceCustomBaseCommand::OnInit();
  if (CExternalDeviceOption::GetCurrentOptionObject() != nullptr)
    SetAlias(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM7));
  return true;
}

bool CExternalDeviceCustom7Command::DoPassFailRun() {
  // Slot and result class go as a pair; changing one alone would file the columns under another
  // command.
  return CustomizedRun(CExternalDeviceOption::CUSTOM7, CExternalDeviceCustom7CommandResults::CLASS_ID);
}

}  // namespace configurator
}  // namespace kel
