#pragma once
// The accessors of a property, declared in one line in the class body: Set<Name>/Get<Name> of a single
// value, and Get<Name>/GetConst<Name> of a collection. The class must be a CScriptable and `prop` its
// property id.
#include <type_traits>

#include "kelhost/CollectionProperty.h"

namespace kel {
namespace configurator {
namespace meta {

// Values of class type are passed by const reference, the others by value.
template <typename T>
using PropertyArg = std::conditional_t<std::is_class<T>::value, const T&, T>;

}  // namespace meta
}  // namespace configurator
}  // namespace kel

#define EDC_PROPERTY_ACCESSORS(Name, Type, prop)                                           \
  void Set##Name(::kel::configurator::meta::PropertyArg<Type> value) { Set(prop, value); } \
  Type Get##Name() const { return Get<Type>(prop); }

#define EDC_COLLECTION_ACCESSORS(Name, Type, prop)                                                          \
  ::kel::framework::CollectionProperty<Type>& Get##Name() { return GetCollection<Type>(prop); }             \
  const ::kel::framework::CollectionProperty<Type>& Get##Name() const { return GetCollection<Type>(prop); } \
  const ::kel::framework::CollectionProperty<Type>& GetConst##Name() const {                                \
    return GetCollection<Type>(prop);                                                                       \
  }
