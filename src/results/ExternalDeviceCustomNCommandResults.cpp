#include "results/ExternalDeviceCustomNCommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

// The meta-class name of results N, the only text that carries the number.
template <unsigned N>
struct CustomResultsName;
#define EDC_CUSTOM_RESULTS_NAME(N)                                                   \
  template <>                                                                        \
  struct CustomResultsName<N> {                                                      \
    static constexpr const char* kName = "ExternalDeviceCustom" #N "CommandResults"; \
  };
EDC_CUSTOM_COMMAND_NUMBERS(EDC_CUSTOM_RESULTS_NAME)
#undef EDC_CUSTOM_RESULTS_NAME

// Constant data throughout: the registrations below read it during the library's dynamic initialisation.
template <unsigned N>
struct CustomResultsTable {
  static constexpr const char* kName = CustomResultsName<N>::kName;
  static constexpr ClassTagTable kClassTags =
      ClassTags(kName, "ExternalDeviceCustomCommandBaseResults", kCreatableClass);
  static constexpr RelationTagTable kParentConfigTags =
      RelationTags("ParentConfig", "ParentChild", "ExternalDeviceSession", kName, "0", "unbounded");
  static constexpr RelationDef kRelations[] = {
      {CExternalDeviceCustomNCommandResults<N>::REL_PARENT_CONFIG, kParentConfigTags.data()}};
  static constexpr ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};
};

}  // namespace

EDC_DEFINE_META_CLASS_TEMPLATE(unsigned N, CExternalDeviceCustomNCommandResults<N>,
                               CExternalDeviceCustomCommandBaseResults, CustomResultsTable<N>::kClassTable)

#define EDC_CUSTOM_COMMAND_RESULTS_INSTANCE(N)            \
  template class CExternalDeviceCustomNCommandResults<N>; \
  EDC_REGISTER_META_CLASS(CExternalDeviceCustom##N##CommandResults)
EDC_CUSTOM_COMMAND_NUMBERS(EDC_CUSTOM_COMMAND_RESULTS_INSTANCE)
#undef EDC_CUSTOM_COMMAND_RESULTS_INSTANCE

}  // namespace configurator
}  // namespace kel
