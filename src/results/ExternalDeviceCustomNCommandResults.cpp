#include "results/ExternalDeviceCustomNCommandResults.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

// Constant data throughout: the registrations below read it during the library's dynamic initialisation.
template <unsigned N>
struct CustomResultsTable {
  static constexpr NumberedText kName = Numbered("ExternalDeviceCustom", N, "CommandResults");
  static constexpr ClassTagTable kClassTags =
      ClassTags(kName.text, "ExternalDeviceCustomCommandBaseResults", kCreatableClass);
  static constexpr RelationTagTable kParentConfigTags =
      RelationTags("ParentConfig", "ParentChild", "ExternalDeviceSession", kName.text, "0", "unbounded");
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
