#include "commands/ExternalDeviceCustom3Command.h"

#include "options/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustom3CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceCustom3Command"},
                               {"baseClass", "ExternalDeviceCustomBaseCommand"},
                               {"displayName", "Custom Command 3"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const ClassTable kClassTable = {kClassTags, {}, {}, {}, kCustomCommandClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom3Command, CExternalDeviceCustomBaseCommand, kClassTable)

bool CExternalDeviceCustom3Command::OnInit() {
  CExternalDeviceCustomBaseCommand::OnInit();
  if (CExternalDeviceOption::GetCurrentOptionObject() != nullptr)
    SetAlias(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM3));
  return true;
}

bool CExternalDeviceCustom3Command::DoPassFailRun() {
  return CustomizedRun(CExternalDeviceOption::CUSTOM3, CExternalDeviceCustom3CommandResults::CLASS_ID);
}

}  // namespace configurator
}  // namespace kel
