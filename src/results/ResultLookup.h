#pragma once
// The result objects of a class under a parent. The single result object: the parent's result child of
// that class, else (when a plain child may be adopted) its child of that class, else a new child; one that
// was not yet a result child is then added as one. The keyed result objects: among the parent's result
// children of a class, the one with a given id, else a new one with that id. Runs under the task hold.
#include <cstdint>

#include "kelhost/ConvertToType.h"
#include "kelhost/RelationType.h"
#include "kelhost/Scriptable.h"
#include "kelhost/ScriptableCreator.h"

namespace kel {
namespace configurator {

// Whether a plain child of the class may become the result object when there is no result child yet.
enum class AdoptChild : bool { No = false, Yes = true };

inline ::kel::framework::CScriptable* FindOrMakeResultChild(::kel::framework::CScriptable& parent,
                                                            ::kel::framework::ClassId resultClass,
                                                            AdoptChild adopt = AdoptChild::Yes) {
  using ::kel::framework::ResultChild;
  ::kel::framework::CScriptable* result = parent.GetObject(resultClass, ResultChild);
  const bool isResultChild = result != nullptr;
  if (result == nullptr && adopt == AdoptChild::Yes)
    result = parent.GetObject(resultClass, ::kel::framework::ParentChild);
  if (result == nullptr) result = ::kel::framework::CScriptableCreator::Create(resultClass, &parent);
  if (result == nullptr) return nullptr;
  if (!isResultChild) parent.AddObject(result, ResultChild);
  return result;
}

template <typename T>
T* FindOrMakeResultChild(::kel::framework::CScriptable& parent, ::kel::framework::ClassId resultClass,
                         AdoptChild adopt = AdoptChild::Yes) {
  return ::kel::framework::ConvertToType<T>(FindOrMakeResultChild(parent, resultClass, adopt));
}

// Among the parent's result children of class T, the last whose id (read by `getId`) equals `id`; else a
// new child given that id by `setId` and made a result child (`created` is then true). Null when the host
// cannot make one.
template <typename T, typename GetId, typename SetId>
T* FindOrMakeResultChildById(::kel::framework::CScriptable& parent, uint64_t id, GetId getId, SetId setId,
                             bool& created) {
  using ::kel::framework::ResultChild;
  created = false;
  T* found = nullptr;
  for (::kel::framework::CScriptable* obj : parent.GetObjects(T::CLASS_ID, ResultChild)) {
    T* candidate = ::kel::framework::ConvertToType<T>(obj);
    if (candidate != nullptr && (candidate->*getId)() == id) found = candidate;
  }
  if (found != nullptr) return found;
  found =
      ::kel::framework::ConvertToType<T>(::kel::framework::CScriptableCreator::Create(T::CLASS_ID, &parent));
  if (found == nullptr) return nullptr;
  (found->*setId)(id);
  parent.AddObject(found, ResultChild);
  created = true;
  return found;
}

}  // namespace configurator
}  // namespace kel
