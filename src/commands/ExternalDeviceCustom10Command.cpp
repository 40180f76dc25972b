#include "commands/ExternalDeviceCustom10Command.h"

#include "options/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustom10CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceCustom10Command"},
                               {"baseClass", "ExternalDeviceCustomBaseCommand"},
                               {"displayName", "Custom Command 10"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const ClassTable kClassTable = {kClassTags, {}, {}, {}, kCustomCommandClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom10Command, CExternalDeviceCustomBaseCommand, kClassTable)

bool CExternalDeviceCustom10Command::OnInit() {
  CExternalDeviceCustomBaseCommand::OnInit();
  if (CExternalDeviceOption::GetCurrentOptionObject() != nullptr)
    SetAlias(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM10));
  return true;
}

bool CExternalDeviceCustom10Command::DoPassFailRun() {
  return CustomizedRun(CExternalDeviceOption::CUSTOM10, CExternalDeviceCustom10CommandResults::CLASS_ID);
}

}  // namespace configurator
}  // namespace kel
