#include "commands/ExternalDeviceCustom2Command.h"

#include "library/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustom2CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags(
    "ExternalDeviceCustom2Command", "ExternalDeviceCustomBaseCommand", "Custom Command 2", kCreatableClass);

const ClassTable kClassTable = {kClassTags.data(), {}, {}, {}, kCustomCommandClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom2Command, CExternalDeviceCustomBaseCommand, kClassTable)

bool CExternalDeviceCustom2Command::OnInit() {
  // Runs first, so the base's handle list and wait time are set before the alias is added.
  CExternalDeviceCustomBaseCommand::OnInit();
  if (CExternalDeviceOption::GetCurrentOptionObject() != nullptr)
    SetAlias(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM2));
  return true;
}

bool CExternalDeviceCustom2Command::DoPassFailRun() {
  // The first argument picks the test case, the second the class of the object that receives the
  // reply's columns.
  return CustomizedRun(CExternalDeviceOption::CUSTOM2, CExternalDeviceCustom2CommandResults::CLASS_ID);
}

}  // namespace configurator
}  // namespace kel
