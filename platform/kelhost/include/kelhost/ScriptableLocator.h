#pragma once
// Finds the objects of a class (subclasses included) below a root in the parent-child tree, depth first
// in edge order; the root itself is not included. Under the task hold.
#include "kelhost/ModelTypes.h"

namespace kel {
namespace framework {

class CScriptableLocator {
 public:
  enum Filter { NO_FILTER = 0, ACTIVE_ONLY = 1 };  // ACTIVE_ONLY: skips inactive objects and their subtrees

  // `root` null means the current active project. Returns false when there is no root (out is emptied).
  static bool GetObjects(ScriptableVec& out, ClassId classId, CScriptable* root = nullptr,
                         Filter filter = NO_FILTER);
};

}  // namespace framework
}  // namespace kel
