#pragma once
// Finding an object again by its handle. A handle outlives nothing: code that gave up the task hold, or ran
// delegates, looks its objects up again rather than keeping pointers. Under the task hold.
#include "kelhost/HandleRegistry.h"
#include "kelhost/ModelTypes.h"
#include "kelhost/Scriptable.h"

namespace kel {
namespace configurator {

// The object of `handle` as a T, or null when no object has it, it is no T, or it is being deleted.
template <typename T>
T* FindLive(::kel::framework::StcHandle handle) {
  T* object = ::kel::framework::ConvertToType<T>(::kel::framework::CHandleRegistry::FindObject(handle));
  return object != nullptr && !object->IsDeleted() ? object : nullptr;
}

}  // namespace configurator
}  // namespace kel
