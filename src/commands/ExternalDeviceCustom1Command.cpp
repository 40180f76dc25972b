#include "commands/ExternalDeviceCustom1Command.h"

#include "library/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustom1CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags(
    "ExternalDeviceCustom1Command", "ExternalDeviceCustomBaseCommand", "Custom Command 1", kCreatableClass);

const ClassTable kClassTable = {kClassTags.data(), {}, {}, {}, kCustomCommandClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom1Command, CExternalDeviceCustomBaseCommand, kClassTable)

bool CExternalDeviceCustom1Command::OnInit() {
  CExternalDeviceCustomBaseCommand::OnInit();
  // The alias is looked up only when there is an options object; its absence is no failure.
  if (CExternalDeviceOption::GetCurrentOptionObject() != nullptr)
    SetAlias(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM1));
  return true;
}

bool CExternalDeviceCustom1Command::DoPassFailRun() {
  // The slot and the result class must belong together, or columns land in another command's
  // results.
  return CustomizedRun(CExternalDeviceOption::CUSTOM1, CExternalDeviceCustom1CommandResults::CLASS_ID);
}

}  // namespace configurator
}  // namespace kel
