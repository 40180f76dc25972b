#include "commands/ExternalDeviceCustom3Command.h"

#include "library/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustom3CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags(
    "ExternalDeviceCustom3Command", "ExternalDeviceCustomBaseCommand", "Custom Command 3", kCreatableClass);

// The property list is empty because the base class's table already declares Alias, HandleList and
// WaitTime.
const ClassTable kClassTable = {kClassTags.data(), {}, {}, {}, kCustomCommandClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom3Command, CExternalDeviceCustomBaseCommand, kClassTable)

bool CExternalDeviceCustom3Command::OnInit() {
  CExternalDeviceCustomBaseCommand::OnInit();
  // With no options object the alias is left untouched and the command is still usable.
  if (CExternalDeviceOption::GetCurrentOptionObject() != nullptr)
    SetAlias(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM3));
  return true;
}

bool CExternalDeviceCustom3Command::DoPassFailRun() {
  return CustomizedRun(CExternalDeviceOption::CUSTOM3, CExternalDeviceCustom3CommandResults::CLASS_ID);
}

}  // namespace configurator
}  // namespace kel
