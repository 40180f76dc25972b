#include "commands/ExternalDeviceCustom9Command.h"

#include "library/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustom9CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags(
    "ExternalDeviceCustom9Command", "ExternalDeviceCustomBaseCommand", "Custom Command 9", kCreatableClass);

const ClassTable kClassTable = {kClassTags.data(), {}, {}, {}, kCustomCommandClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom9Command, CExternalDeviceCustomBaseCommand, kClassTable)

bool CExternalDeviceCustom9Command::OnInit() {
  CExternalDeviceCustomBaseCommand::OnInit();
  // No options object means no alias from the user, which does not fail initialization.
  if (CExternalDeviceOption::GetCurrentOptionObject() != nullptr)
    SetAlias(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM9));
  return true;
}

bool CExternalDeviceCustom9Command::DoPassFailRun() {
  // The slot also names the command in the error text when no test case file is found.
  return CustomizedRun(CExternalDeviceOption::CUSTOM9, CExternalDeviceCustom9CommandResults::CLASS_ID);
}

}  // namespace configurator
}  // namespace kel
