#pragma once
// Handles of live objects. A handle is never reused within a process; 0 means no object. Under the task
// hold.
#include <unordered_map>

#include "kelhost/ModelTypes.h"

namespace kel {
namespace framework {

class CHandleRegistry {
 public:
  static CHandleRegistry& Instance();
  // Static form of Instance().Find(handle).
  static CScriptable* FindObject(StcHandle handle) { return Instance().Find(handle); }

  // The object, or null once it is gone (and for 0).
  CScriptable* Find(StcHandle handle) const;
  std::size_t Count() const { return m_objects.size(); }

  // For CScriptableCreator and MarkDelete.
  StcHandle Register(CScriptable* obj);
  void Release(StcHandle handle);

 private:
  CHandleRegistry() = default;
  std::unordered_map<StcHandle, CScriptable*> m_objects;  // looked up on every property change
  StcHandle m_next = 1;
};

}  // namespace framework
}  // namespace kel
