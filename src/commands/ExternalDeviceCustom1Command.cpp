#include "commands/ExternalDeviceCustom1Command.h"

#include "options/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustom1CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceCustom1Command"},
                               {"baseClass", "ExternalDeviceCustomBaseCommand"},
                               {"displayName", "Custom Command 1"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const ClassTable kClassTable = {kClassTags, {}, {}, {}, kCustomCommandClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom1Command, CExternalDeviceCustomBaseCommand, kClassTable)

bool CExternalDeviceCustom1Command::OnInit() {
  CExternalDeviceCustomBaseCommand::OnInit();
  if (CExternalDeviceOption::GetCurrentOptionObject() != nullptr)
    SetAlias(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM1));
  return true;
}

bool CExternalDeviceCustom1Command::DoPassFailRun() {
  return CustomizedRun(CExternalDeviceOption::CUSTOM1, CExternalDeviceCustom1CommandResults::CLASS_ID);
}

}  // namespace configurator
}  // namespace kel
