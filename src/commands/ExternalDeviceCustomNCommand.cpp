#include "commands/ExternalDeviceCustomNCommand.h"

#include "library/ExternalDeviceOption.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

// The class attributes every numbered custom command carries.
constexpr AttributeDef kCustomCommandClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Run DUT commands in the mapped Device Vantor recorded file"},
    {Attr::RequireApplyToIL, "true"},
};

// Constant data throughout: the registrations below read it during the library's dynamic initialisation.
template <unsigned N>
struct CustomCommandTable {
  static constexpr const char* kName = CustomNumberTexts<N>::kCommand;
  static constexpr const char* kDisplayName = CustomNumberTexts<N>::kDisplayName;
  static constexpr ClassTagTable kClassTags =
      ClassTags(kName, "ExternalDeviceCustomBaseCommand", kDisplayName, kCreatableClass);
  static constexpr ClassTable kClassTable = {kClassTags.data(), {}, {}, {}, kCustomCommandClassAttributes};
};

}  // namespace

EDC_DEFINE_META_CLASS_TEMPLATE(unsigned N, CExternalDeviceCustomNCommand<N>, CExternalDeviceCustomBaseCommand,
                               CustomCommandTable<N>::kClassTable)

template <unsigned N>
bool CExternalDeviceCustomNCommand<N>::OnInit() {
  CExternalDeviceCustomBaseCommand::OnInit();
  if (CExternalDeviceOption::GetCurrentOptionObject() != nullptr)
    SetAlias(CExternalDeviceOption::GetCommandAlias(COMMAND_TYPE));
  return true;
}

template <unsigned N>
bool CExternalDeviceCustomNCommand<N>::DoPassFailRun() {
  return CustomizedRun(COMMAND_TYPE, Results::CLASS_ID);
}

EDC_DEFINE_CUSTOM_CLASSES(CExternalDeviceCustomNCommand, Command)

}  // namespace configurator
}  // namespace kel
