#pragma once
// CScriptable: the base of every object of the host's model. It holds a handle (from CHandleRegistry), its
// meta-class, a property store keyed by PropId, an object state and ordered relation edges. Parent-child
// edges own the child; result-child and other edges do not.
//
// Objects are made only by CScriptableCreator and ended only by MarkDelete (or a refused OnInit). The model
// has no locks of its own: every call is made holding the task hold (CTaskManager), and every callback
// (OnPropertyModified, delegates, OnRelationModified) runs synchronously on the calling thread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kelhost/CollectionProperty.h"
#include "kelhost/CowDataStore.h"
#include "kelhost/Delegate.h"
#include "kelhost/Exceptions.h"
#include "kelhost/MetaClass.h"
#include "kelhost/ModelTypes.h"
#include "kelhost/Property.h"
#include "kelhost/RelationType.h"

namespace kel {
namespace framework {

// Called with (the changed object, the property id).
using PropertyChangeDelegate = Delegate<void(CScriptable*, PropId)>;
// Called with (the object, the relation as it sees it, the other end, added or removed), after the
// object's own OnRelationModified.
using RelationChangeDelegate = Delegate<void(CScriptable*, RelationType, CScriptable*, bool)>;

class CScriptable {
 public:
  static constexpr ClassId CLASS_ID = 0x1000;  // framework.Scriptable
  static constexpr PropId PROP_ACTIVE = 0x1004;
  static constexpr PropId PROP_NAME = 0x1005;

  static const CMetaClass& GetMetaClassStatic();
  virtual const CMetaClass& GetMetaClass() const;
  virtual bool IsSingleton() const { return false; }

  CScriptable();
  virtual ~CScriptable();
  CScriptable(const CScriptable&) = delete;
  CScriptable& operator=(const CScriptable&) = delete;

  StcHandle GetObjectHandle() const { return m_handle; }
  ClassId GetClassId() const { return GetMetaClass().GetClassId(); }

  std::string GetName() const;
  void SetName(const std::string& name);
  // Name and handle for log lines: "name(handle)".
  std::string GetDebugName() const;
  bool GetActive() const;
  void SetActive(bool active);

  // The parent over ParentChild, or null.
  CScriptable* GetParent() const;
  // True for the class `id` and every class derived from it.
  bool IsTypeOf(ClassId id) const;
  bool IsTypeOf(const std::string& className) const;

  ObjectState GetObjectState() const { return m_state; }
  // Used by the apply; ordinary changes set the state through Set.
  void SetObjectState(ObjectState state) { m_state = state; }
  bool IsDeleted() const { return m_state == STATE_DELETED; }

  // Asks OnMarkDelete of this object and then of its whole subtree (false anywhere refuses, and then nothing
  // is deleted), deletes the children first, detaches the object from every relation (the other ends hear
  // OnRelationModified), frees its handle and destroys it when the outermost MarkDelete returns. Returns
  // false when refused or when the object is already being deleted.
  // `genEvent` and `recursive` are accepted for callers of the host interface: children are always
  // deleted with their parent, since the parent owns them.
  bool MarkDelete(bool genEvent = true, bool recursive = true);

  // --- Properties ---
  // Stores a scalar. When the value differs: the object is marked modified (unless new), OnPropertyModified
  // runs, then every delegate registered for the id. Throws CKelLogicError for an id the class does not
  // have, a collection id, a type mismatch or a value out of range.
  template <typename T>
  void Set(PropId id, const T& value) {
    if constexpr (std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>) {
      SetValue(id, PropertyValue(std::string(value)));
    } else {
      SetValue(id, property_detail::ToValue(value));
    }
  }
  void Set(PropId id, const char* value) { SetValue(id, PropertyValue(std::string(value ? value : ""))); }
  // Replaces a collection's items (notified when they differ).
  template <typename T>
  void Set(PropId id, const std::vector<T>& items) {
    GetCollection<T>(id).Set(items);
  }
  template <typename T>
  T Get(PropId id) const {
    return property_detail::FromValue<T>(GetValue(id), [this, id] { return DescribeProperty(id); });
  }
  template <typename T>
  void Get(PropId id, T& out) const {
    out = Get<T>(id);
  }
  // The collection bound to this object. Throws CKelLogicError when the id is not a collection of T.
  template <typename T>
  CollectionProperty<T>& GetCollection(PropId id) {
    auto* c = dynamic_cast<CollectionProperty<T>*>(&WritableCollection(id));
    if (!c) throw CKelLogicError("Not a collection of the requested type: " + DescribeProperty(id));
    return *c;
  }
  template <typename T>
  const CollectionProperty<T>& GetCollection(PropId id) const {
    auto* c = dynamic_cast<const CollectionProperty<T>*>(&FindPropertyChecked(id));
    if (!c) throw CKelLogicError("Not a collection of the requested type: " + DescribeProperty(id));
    return *c;
  }
  // Text forms, for files and the host shell: enums by entry name, collections comma-separated.
  std::string GetAsString(PropId id) const;
  void SetFromString(PropId id, const std::string& text);
  // Sets the property back to its class default (notified when that changes it).
  void ResetToDefault(PropId id);
  // The property object, or null when the class has no such property.
  const Property* FindProperty(PropId id) const { return m_store.Find(id); }
  const CowDataStore& GetDataStore() const { return m_store; }

  // One notification at once, then one per change of that property. Registering a delegate already
  // registered for the id does nothing.
  void RegisterPropertyChangeDelegate(PropId id, const PropertyChangeDelegate& d);
  void UnregisterPropertyChangeDelegate(PropId id, const PropertyChangeDelegate& d);

  // --- Relations ---
  // Adds an ordered edge. With rel.dir 0 this object is the source, with dir 1 `other` is. Both ends hear
  // OnRelationModified, the source first. Returns false when the edge exists already. Throws
  // CKelLogicError for a null or deleted object, a second parent, or a parent-child cycle.
  bool AddObject(CScriptable* other, RelationType rel = ParentChild);
  bool AddObject(CScriptable& other, RelationType rel = ParentChild) { return AddObject(&other, rel); }
  // Removes the edge; both ends hear OnRelationModified. Returns false when there is none. Removing a
  // parent-child edge leaves the child without a parent (it is not deleted).
  bool RemoveObject(CScriptable* other, RelationType rel = ParentChild);
  bool RemoveObject(CScriptable& other, RelationType rel = ParentChild) { return RemoveObject(&other, rel); }
  // The first related object of the class (subclasses included; NULL_CLASS_ID for any), in edge order.
  CScriptable* GetObject(ClassId classId = NULL_CLASS_ID, RelationType rel = ParentChild) const;
  void GetObjects(ScriptableVec& out, ClassId classId = NULL_CLASS_ID, RelationType rel = ParentChild) const;
  ScriptableVec GetObjects(ClassId classId = NULL_CLASS_ID, RelationType rel = ParentChild) const;
  bool HasObject(const CScriptable* other, RelationType rel = ParentChild) const;

  // Told of every relation of this object added or removed, until unregistered or the object is gone.
  // Registering a delegate already registered does nothing.
  void RegisterRelationChangeDelegate(const RelationChangeDelegate& d);
  void UnregisterRelationChangeDelegate(const RelationChangeDelegate& d);

  // A new object of the same class under `parent`, with this object's property values (the name
  // excepted); then DoClone(copy) lets the class copy more or refuse by throwing. Children are not cloned.
  CScriptable* Clone(CScriptable* parent);

  // --- Overridables, called by the host ---
  // Called once the object has been created and attached, after its mandatory children exist; false
  // refuses the creation (the object and its children are destroyed without OnMarkDelete).
  virtual bool OnInit() { return true; }
  // Called before deletion; false refuses it.
  virtual bool OnMarkDelete() { return true; }
  // Called after a property of this object changed, before the delegates.
  virtual void OnPropertyModified(Property& prop) { (void)prop; }
  // Called for every relation added or removed; `rel` is as seen from this object.
  virtual void OnRelationModified(RelationType rel, CScriptable* other, bool added) {
    (void)rel, (void)other, (void)added;
  }
  virtual void DoClone(CScriptable& copy) { (void)copy; }

 private:
  friend class CScriptableCreator;
  friend class CollectionPropertyBase;
  friend struct ScriptableAccess;

  struct Edge {
    RelationType rel;  // as seen from this object
    CScriptable* other;
  };
  struct DelegateEntry {
    PropId id;
    PropertyChangeDelegate d;
  };
  // Property-change delegates in registration order, and each one's place in it: an object watched by
  // every device of a large project (the options object) registers and drops each in log time.
  struct DelegateTable {
    std::map<uint64_t, DelegateEntry> byOrder;
    std::map<std::pair<PropId, PropertyChangeDelegate>, uint64_t> byKey;
    uint64_t next = 0;
  };

  void SetValue(PropId id, PropertyValue&& v);
  PropertyValue GetValue(PropId id) const;
  const Property& FindPropertyChecked(PropId id) const;
  CollectionPropertyBase& WritableCollection(PropId id);
  std::string DescribeProperty(PropId id) const;
  void NotifyChanged(Property& prop);
  // Whether `src` has the edge `fwd` to `dst`; both must be alive.
  static bool Related(const CScriptable* src, const CScriptable* dst, RelationType fwd);
  // OnRelationModified, then the relation-change delegates.
  void NotifyRelation(RelationType rel, CScriptable* other, bool added);
  void BindStore(const CMetaClass& mc);
  // Removes every edge; the other ends hear OnRelationModified when `notify`.
  void DetachAll(bool notify);
  // First phase of MarkDelete: OnMarkDelete of this object, then of its subtree in edge order, each marked as
  // being deleted once it agreed; the states of those marked are kept in `marked` so a refusal can undo them.
  bool ConsentToDelete(std::vector<std::pair<CScriptable*, ObjectState>>& marked);
  // Second phase: deletes an object whose subtree has agreed.
  void DeleteConsented();
  const CMetaClass& Meta() const { return m_meta ? *m_meta : GetMetaClass(); }

  StcHandle m_handle = NULL_STCHANDLE;
  const CMetaClass* m_meta = nullptr;
  ObjectState m_state = STATE_CREATED;
  CowDataStore m_store;
  std::vector<Edge> m_edges;
  // The other end of the reverse ParentChild edge in m_edges, kept with it.
  CScriptable* m_parent = nullptr;
  // While this object deletes its children it drops its whole edge list right after, so the children leave
  // their edges in it rather than each moving the list's tail; until then those edges (to objects already
  // detached, which hold no edge at all) are skipped.
  bool m_edgesDroppedAfterChildren = false;
  bool Detached(const Edge& e) const { return m_edgesDroppedAfterChildren && e.other->m_edges.empty(); }
  std::unique_ptr<DelegateTable> m_delegates;  // made with the first delegate
  std::vector<RelationChangeDelegate> m_relationDelegates;
};

// The object as T, or null when it is not one.
template <typename T>
T* ConvertToType(CScriptable* obj) {
  return dynamic_cast<T*>(obj);
}
template <typename T>
const T* ConvertToType(const CScriptable* obj) {
  return dynamic_cast<const T*>(obj);
}

}  // namespace framework
}  // namespace kel
