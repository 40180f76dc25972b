#pragma once
// The result types the plug-in serves, in the order the host is given them, and the groups of result
// classes the results handler treats alike.
#include <algorithm>
#include <array>

#include "frame/ClassIds.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/ResultSubscription.h"
#include "results/ExternalDeviceCustomNCommandResults.h"
#include "results/ExternalDeviceCustomPollingCommandResults.h"
#include "results/ExternalDevicePortResults.h"
#include "results/ExternalDeviceRunConfigCommandResults.h"
#include "results/ExternalDeviceVmwareCpuResults.h"
#include "results/ExternalDeviceVmwareNicResults.h"
#include "results/ExternalDeviceVmwareResults.h"

namespace kel {
namespace configurator {

using ::kel::framework::ClassId;

// Owner classes: UpdateSubscription compares a subscribed object with these to decide which
// results to attach or detach.
inline constexpr ClassId kSessionClass = ids::EXTERNAL_DEVICE_SESSION;
inline constexpr ClassId kDummyDeviceClass = ids::EXTERNAL_DUMMY_DEVICE;
inline constexpr ClassId kPortResultsClass = CExternalDevicePortResults::CLASS_ID;
inline constexpr ClassId kRunConfigResultsClass = CExternalDeviceRunConfigCommandResults::CLASS_ID;

// Results of a session, in the order of the result types.
inline constexpr std::array<ClassId, 11> kSessionResultClasses = {
    CExternalDeviceCustom1CommandResults::CLASS_ID,      CExternalDeviceCustom2CommandResults::CLASS_ID,
    CExternalDeviceCustom3CommandResults::CLASS_ID,      CExternalDeviceCustom4CommandResults::CLASS_ID,
    CExternalDeviceCustom5CommandResults::CLASS_ID,      CExternalDeviceCustom6CommandResults::CLASS_ID,
    CExternalDeviceCustom7CommandResults::CLASS_ID,      CExternalDeviceCustom8CommandResults::CLASS_ID,
    CExternalDeviceCustom9CommandResults::CLASS_ID,      CExternalDeviceCustom10CommandResults::CLASS_ID,
    CExternalDeviceCustomPollingCommandResults::CLASS_ID};

// Compares ids exactly, so a class derived from a listed one does not match unless it is listed
// itself.
inline bool IsSessionResultClass(ClassId id) {
  return std::find(kSessionResultClasses.begin(), kSessionResultClasses.end(), id) !=
         kSessionResultClasses.end();
}
// The VMware CPU and NIC results: one CPU or NIC per page.
inline bool IsPagedResultClass(ClassId id) {
  return id == CExternalDeviceVmwareCpuResults::CLASS_ID || id == CExternalDeviceVmwareNicResults::CLASS_ID;
}
// The wider group: it holds the paged classes and also the plain VMware result, which has no page.
// UpdateSubscription uses it to keep these subscriptions out of the maps it builds.
inline bool IsVmwareResultClass(ClassId id) {
  return id == CExternalDeviceVmwareResults::CLASS_ID || IsPagedResultClass(id);
}

// The 16 (configuration class, result class) pairs in their order.
inline ::kel::framework::ResultTypeVector ConfiguratorResultTypes() {
  using ::kel::framework::ResultType;
  constexpr ClassId kPort = ::kel::core::CExternalDevicePort::CLASS_ID;
  ::kel::framework::ResultTypeVector types = {ResultType(kPort, kPortResultsClass),
                                              ResultType(kDummyDeviceClass, kRunConfigResultsClass)};
  // Positions count from 0: the port and run-config pairs take 0 and 1, the session pairs 2 to 12,
  // the VMware pairs 13 to 15. Polling, the last array entry, therefore lands on 12. Reordering
  // the array reorders the host's list with it.
  for (ClassId c : kSessionResultClasses) types.emplace_back(kSessionClass, c);
  types.emplace_back(kPort, CExternalDeviceVmwareResults::CLASS_ID);
  types.emplace_back(kPort, CExternalDeviceVmwareCpuResults::CLASS_ID);
  types.emplace_back(kPort, CExternalDeviceVmwareNicResults::CLASS_ID);
  return types;
}

}  // namespace configurator
}  // namespace kel
