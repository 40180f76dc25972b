#pragma once
// The context of one apply: the object being applied and the objects processed. Ending the context
// (Commit, or its destruction) leaves every processed object that still exists in state 3 (unchanged since
// the last apply). Owned by whoever runs the apply; under the task hold.
#include <unordered_set>
#include <vector>

#include "kelhost/ModelTypes.h"

namespace kel {
namespace framework {

class CApplyToILCommand;

class ApplyContext {
 public:
  explicit ApplyContext(CApplyToILCommand* command = nullptr) : m_command(command) {}
  ~ApplyContext();
  ApplyContext(const ApplyContext&) = delete;
  ApplyContext& operator=(const ApplyContext&) = delete;

  CApplyToILCommand* GetCommand() const { return m_command; }
  CScriptable* GetCurrentObject() const { return m_current; }
  void SetCurrentObject(CScriptable* obj) { m_current = obj; }

  // `includeChildren`: also every object below it in the parent-child tree.
  void AddProcessedObject(CScriptable* obj, bool includeChildren = false);
  const std::vector<StcHandle>& GetProcessedObjects() const { return m_processed; }
  // Sets the processed objects to state 3; later calls do nothing more for those already done.
  void Commit();

 private:
  CApplyToILCommand* m_command;
  CScriptable* m_current = nullptr;
  std::vector<StcHandle> m_processed;
  std::unordered_set<StcHandle> m_seen;  // m_processed as a set: an apply of 100,000 devices stays linear
  std::size_t m_committed = 0;
};

}  // namespace framework
}  // namespace kel
