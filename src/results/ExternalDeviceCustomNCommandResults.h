#pragma once
// The result columns of custom command N (N = 1 ... 10), one object per session, owned by the host under
// the session. Used under the task hold. The ten classes differ only in N, so they are one template.
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "results/ExternalDeviceCustomCommandBaseResults.h"

// The numbers of the custom commands and of their result classes, in the order they register.
#define EDC_CUSTOM_COMMAND_NUMBERS(X) X(10) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9)

namespace kel {
namespace configurator {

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

// CExternalDeviceCustom1CommandResults ... CExternalDeviceCustom10CommandResults, instantiated and
// registered in the .cpp.
#define EDC_CUSTOM_COMMAND_RESULTS_CLASS(N)                                                 \
  using CExternalDeviceCustom##N##CommandResults = CExternalDeviceCustomNCommandResults<N>; \
  extern template class CExternalDeviceCustomNCommandResults<N>;
EDC_CUSTOM_COMMAND_NUMBERS(EDC_CUSTOM_COMMAND_RESULTS_CLASS)
#undef EDC_CUSTOM_COMMAND_RESULTS_CLASS

}  // namespace configurator
}  // namespace kel
