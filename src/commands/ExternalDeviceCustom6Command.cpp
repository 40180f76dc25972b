#include "commands/ExternalDeviceCustom6Command.h"

#include "library/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustom6CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags(
    "ExternalDeviceCustom6Command", "ExternalDeviceCustomBaseCommand", "Custom Command 6", kCreatableClass);

const ClassTable kClassTable = {kClassTags.data(), {}, {}, {}, kCustomCommandClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom6Command, CExternalDeviceCustomBaseCommand, kClassTable)

bool CExternalDeviceCustom6Command::OnInit() {
  CExternalDeviceCustomBaseCommand::OnInit();
  // Initialization succeeds without an options object too, just with no alias set here.
  if (CExternalDeviceOption::GetCurrentOptionObject() != nullptr)
    SetAlias(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM6));
  return true;
}

bool CExternalDeviceCustom6Command::DoPassFailRun() {
  // The class id travels with each request, so the reply handler knows which result object to
  // fill.
  return CustomizedRun(CExternalDeviceOption::CUSTOM6, CExternalDeviceCustom6CommandResults::CLASS_ID);
}

}  // namespace configurator
}  // namespace kel
