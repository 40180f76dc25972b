#include "commands/ExternalDeviceCustom2Command.h"

#include "options/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustom2CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceCustom2Command"},
                               {"baseClass", "ExternalDeviceCustomBaseCommand"},
                               {"displayName", "Custom Command 2"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const ClassTable kClassTable = {kClassTags, {}, {}, {}, kCustomCommandClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom2Command, CExternalDeviceCustomBaseCommand, kClassTable)

bool CExternalDeviceCustom2Command::OnInit() {
  CExternalDeviceCustomBaseCommand::OnInit();
  if (CExternalDeviceOption::GetCurrentOptionObject() != nullptr)
    SetAlias(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM2));
  return true;
}

bool CExternalDeviceCustom2Command::DoPassFailRun() {
  return CustomizedRun(CExternalDeviceOption::CUSTOM2, CExternalDeviceCustom2CommandResults::CLASS_ID);
}

}  // namespace configurator
}  // namespace kel
