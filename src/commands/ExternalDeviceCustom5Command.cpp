#include "commands/ExternalDeviceCustom5Command.h"

#include "library/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustom5CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags(
    "ExternalDeviceCustom5Command", "ExternalDeviceCustomBaseCommand", "Custom Command 5", kCreatableClass);

// Adds class attributes but no properties, as those come from the base class.
const ClassTable kClassTable = {kClassTags.data(), {}, {}, {}, kCustomCommandClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom5Command, CExternalDeviceCustomBaseCommand, kClassTable)

bool CExternalDeviceCustom5Command::OnInit() {
  CExternalDeviceCustomBaseCommand::OnInit();
  // The alias needs the options object; without one, only the base's defaults apply.
  if (CExternalDeviceOption::GetCurrentOptionObject() != nullptr)
    SetAlias(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM5));
  return true;
}

bool CExternalDeviceCustom5Command::DoPassFailRun() {
  return CustomizedRun(CExternalDeviceOption::CUSTOM5, CExternalDeviceCustom5CommandResults::CLASS_ID);
}

}  // namespace configurator
}  // namespace kel
