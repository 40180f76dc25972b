#pragma once
// The result columns of custom command N (N = 1 ... 10), one object per session, owned by the host under
// the session. Used under the task hold. The ten classes differ only in N, so they are one template. Also
// what the numbered commands (commands/ExternalDeviceCustomNCommand.h) share with them: the numbers, the
// texts that carry a number and the declaration and definition of the ten instances.
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "results/ExternalDeviceCustomCommandBaseResults.h"

// The numbers of the custom commands and of their result classes, in the order they register.
#define EDC_CUSTOM_COMMAND_NUMBERS(X, ...) \
  X(10, __VA_ARGS__)                       \
  X(1, __VA_ARGS__)                        \
  X(2, __VA_ARGS__)                        \
  X(3, __VA_ARGS__)                        \
  X(4, __VA_ARGS__)                        \
  X(5, __VA_ARGS__)                        \
  X(6, __VA_ARGS__)                        \
  X(7, __VA_ARGS__)                        \
  X(8, __VA_ARGS__)                        \
  X(9, __VA_ARGS__)

// For each number N, the class CExternalDeviceCustom<N><Suffix>: an alias of Template<N>, which only the
// template's .cpp instantiates.
#define EDC_DECLARE_CUSTOM_CLASSES(Template, Suffix) \
  EDC_CUSTOM_COMMAND_NUMBERS(EDC_DECLARE_CUSTOM_CLASS_, Template, Suffix)
#define EDC_DECLARE_CUSTOM_CLASS_(N, Template, Suffix)  \
  using CExternalDeviceCustom##N##Suffix = Template<N>; \
  extern template class Template<N>;

// In the template's .cpp, after its members: every instance, registered in the numbers' order.
#define EDC_DEFINE_CUSTOM_CLASSES(Template, Suffix) \
  EDC_CUSTOM_COMMAND_NUMBERS(EDC_DEFINE_CUSTOM_CLASS_, Template, Suffix)
#define EDC_DEFINE_CUSTOM_CLASS_(N, Template, Suffix) \
  template class Template<N>;                         \
  EDC_REGISTER_META_CLASS(CExternalDeviceCustom##N##Suffix)

namespace kel {
namespace configurator {
namespace meta {

// The texts that carry a custom class's number. String literals, made by the preprocessor: the tag
// tables are built at compile time, and an address inside a constexpr object is no constant that the
// sanitizers' builds may compare.
template <unsigned N>
struct CustomNumberTexts;

#define EDC_CUSTOM_NUMBER_TEXTS_(N, unused)                                             \
  template <>                                                                           \
  struct CustomNumberTexts<N> {                                                         \
    static constexpr const char* kCommand = "ExternalDeviceCustom" #N "Command";        \
    static constexpr const char* kResults = "ExternalDeviceCustom" #N "CommandResults"; \
    static constexpr const char* kDisplayName = "Custom Command " #N;                   \
  };
EDC_CUSTOM_COMMAND_NUMBERS(EDC_CUSTOM_NUMBER_TEXTS_, ~)
#undef EDC_CUSTOM_NUMBER_TEXTS_

}  // namespace meta

template <unsigned N>
class EDC_API CExternalDeviceCustomNCommandResults : public CExternalDeviceCustomCommandBaseResults {
  static_assert(N >= 1 && N <= 10, "custom commands 1 to 10");
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31007000 + ((N - 1) << 12);
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = CLASS_ID + 1;

  CExternalDeviceCustomNCommandResults() = default;
  ~CExternalDeviceCustomNCommandResults() override = default;
};

// CExternalDeviceCustom1CommandResults ... CExternalDeviceCustom10CommandResults.
EDC_DECLARE_CUSTOM_CLASSES(CExternalDeviceCustomNCommandResults, CommandResults)

}  // namespace configurator
}  // namespace kel
