#include "commands/ExternalDeviceCustom8Command.h"

#include "library/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustom8CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags(
    "ExternalDeviceCustom8Command", "ExternalDeviceCustomBaseCommand", "Custom Command 8", kCreatableClass);

// No properties of its own: the run reads HandleList and WaitTime from the base class.
const ClassTable kClassTable = {kClassTags.data(), {}, {}, {}, kCustomCommandClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom8Command, CExternalDeviceCustomBaseCommand, kClassTable)

bool CExternalDeviceCustom8Command::OnInit() {
  CExternalDeviceCustomBaseCommand::OnInit();
  // The check keeps the alias lookup from running when there is no options object.
  if (CExternalDeviceOption::GetCurrentOptionObject() != nullptr)
    SetAlias(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM8));
  return true;
}

bool CExternalDeviceCustom8Command::DoPassFailRun() {
  return CustomizedRun(CExternalDeviceOption::CUSTOM8, CExternalDeviceCustom8CommandResults::CLASS_ID);
}

}  // namespace configurator
}  // namespace kel
