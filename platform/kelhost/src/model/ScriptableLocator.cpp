#include "kelhost/ScriptableLocator.h"

#include <unordered_set>
#include <vector>

#include "kelhost/HandleRegistry.h"
#include "kelhost/Project.h"

namespace kel {
namespace framework {

namespace {

// `only`: the objects whose subtree holds one of the class; null: every object.
void Walk(const CScriptable& node, ClassId classId, CScriptableLocator::Filter filter,
          const std::unordered_set<const CScriptable*>* only, ScriptableVec& out) {
  for (CScriptable* child : node.GetObjects(NULL_CLASS_ID, ParentChild)) {
    if (only && !only->count(child)) continue;
    if (child->IsDeleted()) continue;
    if (filter == CScriptableLocator::ACTIVE_ONLY && !child->GetActive()) continue;
    if (classId == NULL_CLASS_ID || child->IsTypeOf(classId)) out.push_back(child);
    Walk(*child, classId, filter, only, out);
  }
}

}  // namespace

bool CScriptableLocator::GetObjects(ScriptableVec& out, ClassId classId, CScriptable* root, Filter filter) {
  out.clear();
  if (!root) root = CProject::GetCurrentActiveInstance();
  if (!root) return false;
  if (classId == NULL_CLASS_ID) {
    Walk(*root, classId, filter, nullptr, out);
    return true;
  }
  // The walk goes down only where an object of the class is below: a project's few devices are found
  // without visiting the thousands of objects of its library.
  ScriptableVec candidates;
  CHandleRegistry::Instance().ObjectsOfClass(classId, candidates);
  std::unordered_set<const CScriptable*> onTheWay;
  std::vector<const CScriptable*> chain;
  for (const CScriptable* c : candidates) {
    chain.clear();
    const CScriptable* p = c;
    for (; p && p != root && !onTheWay.count(p); p = p->GetParent()) chain.push_back(p);
    if (p) onTheWay.insert(chain.begin(), chain.end());  // below the root
  }
  if (!onTheWay.empty()) Walk(*root, classId, filter, &onTheWay, out);
  return true;
}

}  // namespace framework
}  // namespace kel
