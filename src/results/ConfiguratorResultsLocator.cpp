/*
 * Maps a pair of configuration class and result class to the chain of classes that leads from the
 * project down to the owner of such results.
 */
#include "results/ConfiguratorResultsLocator.h"

#include "kelhost/ExternalDevice.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/Project.h"
#include "results/ConfiguratorResultTypes.h"

namespace kel {
namespace configurator {

using ::kel::framework::ClassId;
using ::kel::framework::DataModelPath;
using ::kel::framework::ResultType;

// The instance is built on the first call, and C++ makes that first construction thread-safe.
const CConfiguratorResultsLocator& CConfiguratorResultsLocator::Instance() {
  static const CConfiguratorResultsLocator s_instance;
  return s_instance;
}

// Appends at most one path and leaves earlier entries in place; an unmatched pair adds nothing.
void CConfiguratorResultsLocator::GetDataModelPaths(const ResultType& type,
                                                    std::vector<DataModelPath>& paths) const {
  constexpr ClassId kProject = ::kel::framework::CProject::CLASS_ID;
  constexpr ClassId kDevice = ::kel::core::CExternalDevice::CLASS_ID;
  constexpr ClassId kPort = ::kel::core::CExternalDevicePort::CLASS_ID;
  const ClassId result = type.resultClassId;
  if (type.configClassId == kPort && (result == kPortResultsClass || IsVmwareResultClass(result))) {
    paths.push_back({kProject, kDevice, kPort});
  } else if (type.configClassId == kDummyDeviceClass && result == kRunConfigResultsClass) {
    // This path has no external device level: the dummy device follows the project directly.
    paths.push_back({kProject, kDummyDeviceClass});
  } else if (type.configClassId == kSessionClass && IsSessionResultClass(result)) {
    paths.push_back({kProject, kDevice, kSessionClass});
  }
}

}  // namespace configurator
}  // namespace kel
