#pragma once
// The result object of a class under a parent: the parent's result child of that class, else its child of
// that class, else a new child; one that was not yet a result child is then added as one. Runs under the
// task hold.
#include "kelhost/ConvertToType.h"
#include "kelhost/RelationType.h"
#include "kelhost/Scriptable.h"
#include "kelhost/ScriptableCreator.h"

namespace kel {
namespace configurator {

inline ::kel::framework::CScriptable* FindOrMakeResultChild(::kel::framework::CScriptable& parent,
                                                            ::kel::framework::ClassId resultClass) {
  using ::kel::framework::ResultChild;
  ::kel::framework::CScriptable* result = parent.GetObject(resultClass, ResultChild);
  const bool isResultChild = result != nullptr;
  if (result == nullptr) result = parent.GetObject(resultClass, ::kel::framework::ParentChild);
  if (result == nullptr) result = ::kel::framework::CScriptableCreator::Create(resultClass, &parent);
  if (result == nullptr) return nullptr;
  if (!isResultChild) parent.AddObject(result, ResultChild);
  return result;
}

template <typename T>
T* FindOrMakeResultChild(::kel::framework::CScriptable& parent, ::kel::framework::ClassId resultClass) {
  return ::kel::framework::ConvertToType<T>(FindOrMakeResultChild(parent, resultClass));
}

}  // namespace configurator
}  // namespace kel
