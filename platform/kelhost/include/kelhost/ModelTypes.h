#pragma once
// Basic identifiers of the object model. All model state is guarded by the task hold (CTaskManager): the
// model has no locks of its own, so every call into it is made holding the hold.
#include <cstdint>
#include <limits>
#include <vector>

namespace kel {
namespace framework {

class CScriptable;

using ClassId = uint32_t;
using PropId = uint32_t;
using StcHandle = uint32_t;

constexpr ClassId NULL_CLASS_ID = 0;     // "any class" where a class filter is taken
constexpr StcHandle NULL_STCHANDLE = 0;  // no object
constexpr uint32_t kUnboundedOccurs = std::numeric_limits<uint32_t>::max();  // maxOccurs = unbounded

// Object state of a scriptable.
enum ObjectState : uint8_t {
  STATE_CREATED = 0,   // new, never applied
  STATE_MODIFIED = 1,  // changed since the last apply
  STATE_DELETED = 2,   // being deleted
  STATE_CLEAN = 3,     // unchanged since the last apply
};

using ScriptableVec = std::vector<CScriptable*>;

}  // namespace framework
}  // namespace kel
