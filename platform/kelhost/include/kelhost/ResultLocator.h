#pragma once
// Where results live in the object model. A locator gives, per result type, the paths of class ids from
// the project down to the configuration class, and from them the configuration objects (result parents)
// a subscription covers. Stateless; called under the task hold.
#include <vector>

#include "kelhost/ResultSubscription.h"

namespace kel {
namespace framework {

class CResultLocator {
 public:
  virtual ~CResultLocator() = default;
  // Appends the paths of `type` to `paths`.
  virtual void GetDataModelPaths(const ResultType& type, std::vector<DataModelPath>& paths) const = 0;
  // Appends the live configuration objects `subscription` covers, each once, in path and edge order.
  virtual void GetResultParents(const ResultSubscription& subscription, ScriptableVec& parents) const = 0;
};

class CDefaultResultLocator : public CResultLocator {
 public:
  // The base knows no paths: it appends nothing.
  void GetDataModelPaths(const ResultType& type, std::vector<DataModelPath>& paths) const override;
  // Walks each path of the subscription's type from the active project: the first class must be the
  // project's (or one it derives from), each next step takes the parent-child children of that class
  // (subclasses included). Objects being deleted are skipped with their subtree. The objects reached at
  // the end of a path are kept when the subscription covers them (see ResultSubscription).
  void GetResultParents(const ResultSubscription& subscription, ScriptableVec& parents) const override;
};

}  // namespace framework
}  // namespace kel
