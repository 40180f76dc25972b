#include "results/ClearResultHandlers.h"

#include "frame/LiveObject.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/Project.h"
#include "kelhost/Result.h"
#include "kelhost/ScriptableLocator.h"
#include "results/ExternalDeviceCustomCommandBaseResults.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::framework::CHandleRegistry;
using ::kel::framework::CResult;
using ::kel::framework::CScriptable;
using ::kel::framework::CScriptableLocator;
using ::kel::framework::ScriptableVec;
using ::kel::framework::StcHandle;

// Clearing may run property delegates, so each result is looked up again by handle before it is cleared.
void ClearByHandle(const std::vector<StcHandle>& handles) {
  for (StcHandle h : handles) {
    if (CResult* result = FindLive<CResult>(h)) result->Clear();
  }
}

// With no active project this gives the null handle; ClearResults then returns early when the
// lookup finds no object for it.
uint32_t CurrentProjectHandle() {
  ::kel::framework::CProject* project = ::kel::framework::CProject::GetCurrentActiveInstance();
  return project != nullptr ? project->GetObjectHandle() : ::kel::framework::NULL_STCHANDLE;
}

}  // namespace

void CEdcPortClearResultsHandler::ClearResults(uint32_t handle) {
  CScriptable* root = CHandleRegistry::FindObject(handle);
  if (root == nullptr) return;
  ScriptableVec ports;
  CScriptableLocator::GetObjects(ports, ::kel::core::CExternalDevicePort::CLASS_ID, root,
                                 CScriptableLocator::NO_FILTER);
  std::vector<StcHandle> results;
  for (CScriptable* port : ports) {
    // Follows the ResultChild relation, so a result tied to its port only as a ParentChild child
    // is not cleared. UpdateSubscription in the results handler adds that relation for the port
    // results of subscribed ports.
    for (CScriptable* r : port->GetObjects(CResult::CLASS_ID, ::kel::framework::ResultChild))
      results.push_back(r->GetObjectHandle());
  }
  ClearByHandle(results);
}

void CEdcPortClearResultsHandler::ClearHandleVecResults(const std::vector<uint32_t>& /*handles*/) {
  ClearResults(CurrentProjectHandle());
}

void CEdcCustomCmdClearResultsHandler::ClearResults(uint32_t handle) {
  CScriptable* root = CHandleRegistry::FindObject(handle);
  if (root == nullptr) return;
  ScriptableVec found;
  CScriptableLocator::GetObjects(found, CExternalDeviceCustomCommandBaseResults::CLASS_ID, root,
                                 CScriptableLocator::NO_FILTER);
  std::vector<StcHandle> results;
  for (CScriptable* r : found) results.push_back(r->GetObjectHandle());
  ClearByHandle(results);
}

void CEdcCustomCmdClearResultsHandler::ClearHandleVecResults(const std::vector<uint32_t>& /*handles*/) {
  ClearResults(CurrentProjectHandle());
}

}  // namespace configurator
}  // namespace kel
