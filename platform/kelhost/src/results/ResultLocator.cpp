/*
 * Finds the objects that can hold a subscription's results by following class paths down from the
 * current project. The default GetDataModelPaths supplies no paths, and without paths
 * GetResultParents adds nothing.
 */
#include "kelhost/ResultLocator.h"

#include <algorithm>

#include "kelhost/Project.h"

namespace kel {
namespace framework {

namespace {

// Climbs from the object through its parents, so a subscription on one object covers what lies
// below it but not what lies above. An empty handle list covers everything.
bool Covers(const ResultSubscription& subscription, const CScriptable& object) {
  if (subscription.configHandles.empty()) return true;
  for (const CScriptable* o = &object; o != nullptr; o = o->GetParent())
    if (std::find(subscription.configHandles.begin(), subscription.configHandles.end(),
                  o->GetObjectHandle()) != subscription.configHandles.end())
      return true;
  return false;
}

}  // namespace

void CDefaultResultLocator::GetDataModelPaths(const ResultType& /*type*/,
                                              std::vector<DataModelPath>& /*paths*/) const {}

// Adds to parents without clearing it, and an object reached by two paths is listed once.
void CDefaultResultLocator::GetResultParents(const ResultSubscription& subscription,
                                             ScriptableVec& parents) const {
  CProject* project = CProject::GetCurrentActiveInstance();
  if (project == nullptr || project->IsDeleted()) return;
  std::vector<DataModelPath> paths;
  GetDataModelPaths(subscription.GetResultType(), paths);
  for (const DataModelPath& path : paths) {
    if (path.empty() || !project->IsTypeOf(path.front())) continue;
    // Holds the objects reached so far: with 2 children of the second class and 3 of the third
    // below each, a three-class path goes from 1 to 2 to 6 objects. A one-class path ends at the
    // project itself.
    ScriptableVec level = {project};
    for (std::size_t i = 1; i < path.size(); ++i) {
      ScriptableVec next;
      for (CScriptable* obj : level)
        for (CScriptable* child : obj->GetObjects(path[i], ParentChild))
          if (!child->IsDeleted()) next.push_back(child);
      level.swap(next);
    }
    for (CScriptable* obj : level)
      if (Covers(subscription, *obj) && std::find(parents.begin(), parents.end(), obj) == parents.end())
        parents.push_back(obj);
  }
}

}  // namespace framework
}  // namespace kel
