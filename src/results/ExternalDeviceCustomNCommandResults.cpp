#include "results/ExternalDeviceCustomNCommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

// Constant data throughout: the registrations below read it during the library's dynamic initialisation.
template <unsigned N>
struct CustomResultsTable {
  static constexpr const char* kName = CustomNumberTexts<N>::kResults;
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

EDC_DEFINE_CUSTOM_CLASSES(CExternalDeviceCustomNCommandResults, CommandResults)

}  // namespace configurator
}  // namespace kel
