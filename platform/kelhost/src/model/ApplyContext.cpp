#include "kelhost/ApplyContext.h"

#include "kelhost/HandleRegistry.h"
#include "kelhost/Scriptable.h"

namespace kel {
namespace framework {

ApplyContext::~ApplyContext() {
  try {
    Commit();
  } catch (...) {
    // Only state changes; nothing here throws in practice, and a destructor must not.
  }
}

void ApplyContext::AddProcessedObject(CScriptable* obj, bool includeChildren) {
  if (!obj) return;
  StcHandle h = obj->GetObjectHandle();
  if (m_seen.insert(h).second) m_processed.push_back(h);
  if (!includeChildren) return;
  for (CScriptable* child : obj->GetObjects(NULL_CLASS_ID, ParentChild)) AddProcessedObject(child, true);
}

void ApplyContext::Commit() {
  // m_committed persists between calls, so a repeated Commit handles only later additions.
  for (; m_committed < m_processed.size(); ++m_committed) {
    CScriptable* obj = CHandleRegistry::Instance().Find(m_processed[m_committed]);
    if (obj && !obj->IsDeleted()) obj->SetObjectState(STATE_CLEAN);
  }
}

}  // namespace framework
}  // namespace kel
