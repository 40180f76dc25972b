#include "commands/ExternalDeviceCustom8Command.h"

#include "options/ExternalDeviceOption.h"
#include "results/ExternalDeviceCustom8CommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceCustom8Command"},
                               {"baseClass", "ExternalDeviceCustomBaseCommand"},
                               {"displayName", "Custom Command 8"},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const ClassTable kClassTable = {kClassTags, {}, {}, {}, kCustomCommandClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCustom8Command, CExternalDeviceCustomBaseCommand, kClassTable)

bool CExternalDeviceCustom8Command::OnInit() {
  CExternalDeviceCustomBaseCommand::OnInit();
  if (CExternalDeviceOption::GetCurrentOptionObject() != nullptr)
    SetAlias(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM8));
  return true;
}

bool CExternalDeviceCustom8Command::DoPassFailRun() {
  return CustomizedRun(CExternalDeviceOption::CUSTOM8, CExternalDeviceCustom8CommandResults::CLASS_ID);
}

}  // namespace configurator
}  // namespace kel
