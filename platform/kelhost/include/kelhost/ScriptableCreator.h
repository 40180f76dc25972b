#pragma once
// Makes objects, in this order: construct through the meta-class creator (an abstract class throws),
// register the handle, load the defaults, a project becomes the current active project, attach to the
// parent (the parent hears (1, 0), the child (1, 1)), create the mandatory children, call OnInit. A
// refused OnInit (or a mandatory child that cannot be made) destroys the object and its children again
// without OnMarkDelete and yields null. After a successful OnInit the object gets its first name, the
// class's display name (or short class name) followed by " " and a number counting per class, and hears it
// through OnPropertyModified. Under the task hold.
#include <string>

#include "kelhost/MetaClass.h"
#include "kelhost/Scriptable.h"

namespace kel {
namespace framework {

class CScriptableCreator {
 public:
  // Null when OnInit refused. Throws CKelLogicError for an unknown class; exceptions of the creator, of
  // OnInit or of the children's creation propagate after the object is destroyed again.
  static CScriptable* Create(ClassId classId, CScriptable* parent = nullptr);
  static CScriptable* Create(const CMetaClass& mc, CScriptable* parent = nullptr);
  static CScriptable* Create(const std::string& className, CScriptable* parent = nullptr);
  template <typename T>
  static T* CreateT(CScriptable* parent = nullptr) {
    return dynamic_cast<T*>(Create(T::GetMetaClassStatic(), parent));
  }

 private:
  static void DestroyUninitialised(CScriptable* obj);
  friend class CScriptable;
};

}  // namespace framework
}  // namespace kel
