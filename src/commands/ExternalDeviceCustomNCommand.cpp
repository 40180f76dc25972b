#include "commands/ExternalDeviceCustomNCommand.h"

#include "options/ExternalDeviceOption.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

// The texts of command N that carry the number.
template <unsigned N>
struct CustomCommandNames;
#define EDC_CUSTOM_COMMAND_NAMES(N)                                           \
  template <>                                                                 \
  struct CustomCommandNames<N> {                                              \
    static constexpr const char* kName = "ExternalDeviceCustom" #N "Command"; \
    static constexpr const char* kDisplayName = "Custom Command " #N;         \
  };
EDC_CUSTOM_COMMAND_NUMBERS(EDC_CUSTOM_COMMAND_NAMES)
#undef EDC_CUSTOM_COMMAND_NAMES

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
  static constexpr ClassTagTable kClassTags =
      ClassTags(CustomCommandNames<N>::kName, "ExternalDeviceCustomBaseCommand",
                CustomCommandNames<N>::kDisplayName, kCreatableClass);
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

#define EDC_CUSTOM_COMMAND_INSTANCE(N)             \
  template class CExternalDeviceCustomNCommand<N>; \
  EDC_REGISTER_META_CLASS(CExternalDeviceCustom##N##Command)
EDC_CUSTOM_COMMAND_NUMBERS(EDC_CUSTOM_COMMAND_INSTANCE)
#undef EDC_CUSTOM_COMMAND_INSTANCE

}  // namespace configurator
}  // namespace kel
