#include "commands/ExternalDeviceCustom4Command.h"

#include "library/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustom4CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags(
    "ExternalDeviceCustom4Command", "ExternalDeviceCustomBaseCommand", "Custom Command 4", kCreatableClass);

const ClassTable kClassTable = {kClassTags.data(), {}, {}, {}, kCustomCommandClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom4Command, CExternalDeviceCustomBaseCommand, kClassTable)

bool CExternalDeviceCustom4Command::OnInit() {
  CExternalDeviceCustomBaseCommand::OnInit();
  // A missing options object only skips the alias; the result stays true.
  if (CExternalDeviceOption::GetCurrentOptionObject() != nullptr)
    SetAlias(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM4));
  return true;
}

bool CExternalDeviceCustom4Command::DoPassFailRun() {
  // Both arguments must name the same slot, since one selects what runs and the other where its
  // columns are kept.
  return CustomizedRun(CExternalDeviceOption::CUSTOM4, CExternalDeviceCustom4CommandResults::CLASS_ID);
}

}  // namespace configurator
}  // namespace kel
