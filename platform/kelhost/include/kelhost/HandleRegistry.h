#pragma once
// Handles of live objects, and the live objects of each class. A handle is never reused within a process; 0
// means no object. Under the task hold.
#include <unordered_map>
#include <unordered_set>

#include "kelhost/ModelTypes.h"

namespace kel {
namespace framework {

class CMetaClass;

class CHandleRegistry {
 public:
  static CHandleRegistry& Instance();
  // Static form of Instance().Find(handle).
  static CScriptable* FindObject(StcHandle handle) { return Instance().Find(handle); }

  // The object, or null once it is gone (and for 0).
  CScriptable* Find(StcHandle handle) const;
  std::size_t Count() const { return m_objects.size(); }
  // Adds the live objects of the class and of the classes derived from it to `out`, in no order.
  void ObjectsOfClass(ClassId classId, ScriptableVec& out) const;

  // For CScriptableCreator and MarkDelete.
  StcHandle Register(CScriptable* obj);
  void Release(StcHandle handle);

 private:
  CHandleRegistry() = default;
  struct Entry {
    CScriptable* object;
    const CMetaClass* metaClass;  // as registered
  };
  std::unordered_map<StcHandle, Entry> m_objects;  // looked up on every property change
  // So that finding the few objects of a class does not walk a tree of many others.
  std::unordered_map<const CMetaClass*, std::unordered_set<CScriptable*>> m_byClass;
  StcHandle m_next = 1;
};

}  // namespace framework
}  // namespace kel
