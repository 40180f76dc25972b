/*
 * Lists the objects below a root depth first, each parent ahead of its children, with the current
 * project as the root when none is given.
 */
#include "kelhost/ScriptableLocator.h"

#include "kelhost/Project.h"

namespace kel {
namespace framework {

namespace {

void Walk(const CScriptable& node, ClassId classId, CScriptableLocator::Filter filter, ScriptableVec& out) {
  for (CScriptable* child : node.GetObjects(NULL_CLASS_ID, ParentChild)) {
    if (child->IsDeleted()) continue;
    // Skipping an inactive object skips its whole subtree too, even active objects in it.
    if (filter == CScriptableLocator::ACTIVE_ONLY && !child->GetActive()) continue;
    if (classId == NULL_CLASS_ID || child->IsTypeOf(classId)) out.push_back(child);
    Walk(*child, classId, filter, out);
  }
}

}  // namespace

// The root itself is not listed, and out is emptied even when the call returns false.
bool CScriptableLocator::GetObjects(ScriptableVec& out, ClassId classId, CScriptable* root, Filter filter) {
  out.clear();
  if (!root) root = CProject::GetCurrentActiveInstance();
  if (!root) return false;
  Walk(*root, classId, filter, out);
  return true;
}

}  // namespace framework
}  // namespace kel
