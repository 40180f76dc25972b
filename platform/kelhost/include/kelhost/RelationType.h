#pragma once
// The type of a relation edge as one end sees it: the relation-type id and the direction.
//
// Direction rule: an object hears dir 0 (DIR_FORWARD) for an edge on which it is the source, and dir 1
// (DIR_BACKWARD) for an edge on which it is the destination. So for parent-child the parent hears (1, 0)
// with its child and the child hears (1, 1) with its parent. In queries (GetObjects) dir 0 asks for the
// destinations of this object (its children), dir 1 for its sources (its parent).
//
// Relation-type ids of the host: ParentChild 1, ResultChild 2. Plug-ins register their own ids
// (e.g. CommandConfigMap 0x31000001) with CRelationManager.
#include <cstdint>

namespace kel {
namespace framework {

struct RelationType {
  static constexpr uint32_t DIR_FORWARD = 0;
  static constexpr uint32_t DIR_BACKWARD = 1;

  uint32_t id = 0;
  uint32_t dir = DIR_FORWARD;

  constexpr RelationType() = default;
  constexpr RelationType(uint32_t id_, uint32_t dir_ = DIR_FORWARD) : id(id_), dir(dir_) {}

  constexpr RelationType Reverse() const {
    return RelationType(id, dir == DIR_FORWARD ? DIR_BACKWARD : DIR_FORWARD);
  }
  constexpr bool IsForward() const { return dir == DIR_FORWARD; }

  friend constexpr bool operator==(RelationType a, RelationType b) { return a.id == b.id && a.dir == b.dir; }
  friend constexpr bool operator!=(RelationType a, RelationType b) { return !(a == b); }
  friend constexpr bool operator<(RelationType a, RelationType b) {
    return a.id != b.id ? a.id < b.id : a.dir < b.dir;
  }
};

constexpr uint32_t PARENT_CHILD_RELATION_ID = 1;
constexpr uint32_t RESULT_CHILD_RELATION_ID = 2;

// Seen from the parent (the source): its children. ParentChild.Reverse() is (1, 1), seen from the child.
inline constexpr RelationType ParentChild{PARENT_CHILD_RELATION_ID, RelationType::DIR_FORWARD};
// Seen from the owner of the results (the source): its result children.
inline constexpr RelationType ResultChild{RESULT_CHILD_RELATION_ID, RelationType::DIR_FORWARD};

}  // namespace framework
}  // namespace kel
