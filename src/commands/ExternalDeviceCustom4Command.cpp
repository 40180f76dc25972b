#include "commands/ExternalDeviceCustom4Command.h"

#include "options/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustom4CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceCustom4Command"},
                               {"baseClass", "ExternalDeviceCustomBaseCommand"},
                               {"displayName", "Custom Command 4"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const ClassTable kClassTable = {kClassTags, {}, {}, {}, kCustomCommandClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom4Command, CExternalDeviceCustomBaseCommand, kClassTable)

bool CExternalDeviceCustom4Command::OnInit() {
  CExternalDeviceCustomBaseCommand::OnInit();
  if (CExternalDeviceOption::GetCurrentOptionObject() != nullptr)
    SetAlias(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM4));
  return true;
}

bool CExternalDeviceCustom4Command::DoPassFailRun() {
  return CustomizedRun(CExternalDeviceOption::CUSTOM4, CExternalDeviceCustom4CommandResults::CLASS_ID);
}

}  // namespace configurator
}  // namespace kel
