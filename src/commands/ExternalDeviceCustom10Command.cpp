#include "commands/ExternalDeviceCustom10Command.h"

#include "library/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustom10CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags(
    "ExternalDeviceCustom10Command", "ExternalDeviceCustomBaseCommand", "Custom Command 10", kCreatableClass);

// Declares no properties; Alias, HandleList and WaitTime are the base's.
const ClassTable kClassTable = {kClassTags.data(), {}, {}, {}, kCustomCommandClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom10Command, CExternalDeviceCustomBaseCommand, kClassTable)

bool CExternalDeviceCustom10Command::OnInit() {
  CExternalDeviceCustomBaseCommand::OnInit();
  // Without an options object the alias stays as it was and initialization still succeeds.
  if (CExternalDeviceOption::GetCurrentOptionObject() != nullptr)
    SetAlias(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM10));
  return true;
}

bool CExternalDeviceCustom10Command::DoPassFailRun() {
  return CustomizedRun(CExternalDeviceOption::CUSTOM10, CExternalDeviceCustom10CommandResults::CLASS_ID);
}

}  // namespace configurator
}  // namespace kel
