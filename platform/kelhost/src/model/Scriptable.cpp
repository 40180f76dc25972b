#include "kelhost/Scriptable.h"

#include <algorithm>
#include <cstdio>

#include "kelhost/HandleRegistry.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "model/HostClassDef.h"

namespace kel {
namespace framework {

namespace {

const TagEntry kScriptableTags[] = {
    {"name", "framework.Scriptable"}, {"id", "0x1000"},    {"canCreate", "true"},
    {"isInternal", "false"},          {"noSave", "false"}, {nullptr, nullptr}};
const TagEntry kActiveTags[] = {{"name", "Active"},
                                {"id", "0x1004"},
                                {"type", "bool"},
                                {"default", "true"},
                                {"category", "state"},
                                {"displayName", "Active"},
                                {"onModifyNotifyMode", "instant"},
                                {nullptr, nullptr}};
const TagEntry kNameTags[] = {{"name", "Name"},        {"id", "0x1005"},
                              {"type", "string"},      {"category", "config"},
                              {"displayName", "Name"}, {"onModifyNotifyMode", "instant"},
                              {nullptr, nullptr}};

const bool s_registered = (CScriptable::GetMetaClassStatic(), true);

// Objects whose deletion finished wait here until the outermost MarkDelete returns, so that code further
// up the same deletion may still look at them (IsDeleted is true).
struct Graveyard {
  // Number of DeleteConsented calls now running; the dead are destroyed when it returns to 0.
  int depth = 0;
  std::vector<CScriptable*> dead;
};
Graveyard& TheGraveyard() {
  static Graveyard g;
  return g;
}

// An object without a handle cannot be looked up and counts as alive, so notifications also work
// for unregistered objects.
bool Alive(StcHandle h) { return h == NULL_STCHANDLE || CHandleRegistry::Instance().Find(h) != nullptr; }

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(v));
  return buf;
}

}  // namespace

const CMetaClass& CScriptable::GetMetaClassStatic() {
  static HostClassDef def(kScriptableTags, nullptr, [] { return new CScriptable; },
                          {{kActiveTags, {}}, {kNameTags, {}}}, {});
  return def.Get();
}

// m_meta, when set, overrides the class of the C++ type, so objects of one C++ type can report
// different metaclasses.
const CMetaClass& CScriptable::GetMetaClass() const { return m_meta ? *m_meta : GetMetaClassStatic(); }

CScriptable::CScriptable() = default;

CScriptable::~CScriptable() {
  // Normally empty by now; an object destroyed some other way must not leave dangling edges behind.
  if (!m_edges.empty()) DetachAll(false);
  // After a regular deletion the handle is already released. Comparing with this avoids releasing
  // a handle that now maps to another object.
  if (m_handle != NULL_STCHANDLE && CHandleRegistry::Instance().Find(m_handle) == this)
    CHandleRegistry::Instance().Release(m_handle);
}

std::string CScriptable::GetName() const {
  // An unfilled store gives an empty name, so GetDebugName can be used in error messages at that
  // stage too.
  return m_store.Contains(PROP_NAME) ? Get<std::string>(PROP_NAME) : std::string();
}
void CScriptable::SetName(const std::string& name) { Set(PROP_NAME, name); }

std::string CScriptable::GetDebugName() const { return GetName() + "(" + std::to_string(m_handle) + ")"; }

// Before the store is filled the answer is true, the same as the tag default.
bool CScriptable::GetActive() const { return m_store.Contains(PROP_ACTIVE) ? Get<bool>(PROP_ACTIVE) : true; }
void CScriptable::SetActive(bool active) { Set(PROP_ACTIVE, active); }

CScriptable* CScriptable::GetParent() const { return m_parent; }

bool CScriptable::IsTypeOf(ClassId id) const { return Meta().IsTypeOf(id); }

bool CScriptable::IsTypeOf(const std::string& className) const {
  const CMetaClass* mc = CMetaClassManager::Instance().GetClass(className);
  // A class name that is not registered gives false, not an error.
  return mc && IsTypeOf(mc->GetClassId());
}

// --- Properties ---

std::string CScriptable::DescribeProperty(PropId id) const {
  // An id unknown to the class is shown as bare hex: "property Active (0x1004) of
  // framework.Scriptable" against "property 0x9999 of framework.Scriptable".
  const CMetaProperty* p = Meta().FindProperty(id);
  return "property " + (p ? p->GetName() + " (" + Hex(id) + ")" : Hex(id)) + " of " + Meta().GetName();
}

const Property& CScriptable::FindPropertyChecked(PropId id) const {
  const Property* p = m_store.Find(id);
  if (!p) throw CKelLogicError("No " + DescribeProperty(id));
  return *p;
}

// Every property is a ScalarProperty or a CollectionPropertyBase: IsCollection tells them apart without a
// dynamic_cast, which compares type names across the libraries.
PropertyValue CScriptable::GetValue(PropId id) const {
  const Property& p = FindPropertyChecked(id);
  if (p.IsCollection()) throw CKelLogicError("Scalar access to the collection " + DescribeProperty(id));
  return static_cast<const ScalarProperty&>(p).GetValue();
}

void CScriptable::SetValue(PropId id, PropertyValue&& v) {
  const Property* current = m_store.Find(id);
  if (!current) throw CKelLogicError("No " + DescribeProperty(id));
  if (current->IsCollection())
    throw CKelLogicError("Scalar access to the collection " + DescribeProperty(id));
  // A value set to what it is stays shared with the class defaults.
  if (!static_cast<const ScalarProperty*>(current)->Differs(v)) return;
  auto* sp = static_cast<ScalarProperty*>(m_store.FindForWrite(id));
  if (sp->TakeValue(std::move(v))) NotifyChanged(*sp);
}

CollectionPropertyBase& CScriptable::WritableCollection(PropId id) {
  FindPropertyChecked(id);
  auto* c = dynamic_cast<CollectionPropertyBase*>(m_store.FindForWrite(id));
  if (!c) throw CKelLogicError("Collection access to the scalar " + DescribeProperty(id));
  // Set on each write access, because the property returned by FindForWrite need not be the one
  // BindStore prepared. Without an owner, changes to the collection would not reach NotifyChanged.
  c->SetOwner(this);
  return *c;
}

std::string CScriptable::GetAsString(PropId id) const { return FindPropertyChecked(id).ToString(); }

void CScriptable::SetFromString(PropId id, const std::string& text) {
  FindPropertyChecked(id);
  Property* p = m_store.FindForWrite(id);
  // FromString does not say whether it changed anything, so a copy is compared afterwards. Writing
  // "true" to an Active that is already true notifies nobody.
  auto before = p->Clone();
  p->FromString(text);
  if (!before->Equals(*p)) NotifyChanged(*p);
}

void CScriptable::ResetToDefault(PropId id) {
  FindPropertyChecked(id);
  // Defaults come from the store of the object's own metaclass. A value already equal to its
  // default is left alone and causes no notification.
  const CowDataStore* defaults = Meta().GetDefaultStore();
  const Property* def = defaults ? defaults->Find(id) : nullptr;
  if (!def) throw CKelLogicError("No default for " + DescribeProperty(id));
  Property* p = m_store.FindForWrite(id);
  if (p->Equals(*def)) return;
  p->CopyValueFrom(*def);
  NotifyChanged(*p);
}

void CScriptable::NotifyChanged(Property& prop) {
  if (m_state == STATE_CLEAN) m_state = STATE_MODIFIED;
  const StcHandle self = m_handle;
  const PropId id = prop.GetPropertyId();
  OnPropertyModified(prop);
  if (!Alive(self)) return;
  if (!m_delegates) return;
  std::vector<PropertyChangeDelegate> targets;
  for (const auto& e : m_delegates->byOrder)
    if (e.second.id == id) targets.push_back(e.second.d);
  for (const auto& d : targets) {
    if (!Alive(self)) return;
    // A delegate unregistered by an earlier one is not called.
    if (m_delegates->byKey.count({id, d}) != 0) d(this, id);
  }
}

void CScriptable::RegisterPropertyChangeDelegate(PropId id, const PropertyChangeDelegate& d) {
  FindPropertyChecked(id);
  if (d.IsEmpty()) throw CKelLogicError("Registering an empty delegate for " + DescribeProperty(id));
  if (!m_delegates) m_delegates = std::make_unique<DelegateTable>();
  if (!m_delegates->byKey.emplace(std::make_pair(id, d), m_delegates->next).second) return;
  m_delegates->byOrder.emplace(m_delegates->next++, DelegateEntry{id, d});
  d(this, id);
}

void CScriptable::UnregisterPropertyChangeDelegate(PropId id, const PropertyChangeDelegate& d) {
  if (!m_delegates) return;
  auto it = m_delegates->byKey.find({id, d});
  if (it == m_delegates->byKey.end()) return;
  m_delegates->byOrder.erase(it->second);
  m_delegates->byKey.erase(it);
}

void CScriptable::BindStore(const CMetaClass& mc) {
  const CowDataStore* defaults = mc.GetDefaultStore();
  if (defaults) m_store = *defaults;
  // Scalars stay shared with the defaults until written; only the collections (copied already) are bound.
  m_store.ForEachCollection([this](Property& p) {
    if (auto* c = dynamic_cast<CollectionPropertyBase*>(&p)) c->SetOwner(this);
  });
}

// --- Relations ---

bool CScriptable::HasObject(const CScriptable* other, RelationType rel) const {
  for (const Edge& e : m_edges)
    if (e.rel == rel && e.other == other) return !Detached(e);
  return false;
}

bool CScriptable::Related(const CScriptable* src, const CScriptable* dst, RelationType fwd) {
  // Every edge is kept on both ends, so the shorter list answers: a parent with thousands of children
  // is not walked for each child attached to it.
  if (dst->m_edges.size() < src->m_edges.size()) return dst->HasObject(src, fwd.Reverse());
  return src->HasObject(dst, fwd);
}

bool CScriptable::AddObject(CScriptable* other, RelationType rel) {
  if (!other) throw CKelLogicError("AddObject: null object for " + GetDebugName());
  if (other == this) throw CKelLogicError("AddObject: " + GetDebugName() + " cannot be related to itself");
  if (IsDeleted() || other->IsDeleted())
    throw CKelLogicError("AddObject: " + GetDebugName() + " and " + other->GetDebugName() +
                         " cannot be related while one is being deleted");
  CScriptable* src = rel.IsForward() ? this : other;
  CScriptable* dst = rel.IsForward() ? other : this;
  const RelationType fwd(rel.id, RelationType::DIR_FORWARD);
  if (Related(src, dst, fwd)) return false;
  if (rel.id == PARENT_CHILD_RELATION_ID) {
    if (dst->GetParent())
      throw CKelLogicError("AddObject: " + dst->GetDebugName() + " already has the parent " +
                           dst->GetParent()->GetDebugName());
    for (CScriptable* p = src; p; p = p->GetParent())
      if (p == dst)
        throw CKelLogicError("AddObject: " + dst->GetDebugName() + " is an ancestor of " +
                             src->GetDebugName());
  }
  src->m_edges.push_back({fwd, dst});
  dst->m_edges.push_back({fwd.Reverse(), src});
  if (rel.id == PARENT_CHILD_RELATION_ID) dst->m_parent = src;
  const StcHandle dstHandle = dst->m_handle;
  src->NotifyRelation(fwd, dst, true);
  if (Alive(dstHandle)) dst->NotifyRelation(fwd.Reverse(), src, true);
  return true;
}

bool CScriptable::RemoveObject(CScriptable* other, RelationType rel) {
  if (!other) return false;
  CScriptable* src = rel.IsForward() ? this : other;
  CScriptable* dst = rel.IsForward() ? other : this;
  const RelationType fwd(rel.id, RelationType::DIR_FORWARD);
  if (!Related(src, dst, fwd)) return false;
  auto drop = [](std::vector<Edge>& edges, RelationType r, CScriptable* o) {
    for (auto it = edges.begin(); it != edges.end(); ++it) {
      if (it->rel == r && it->other == o) {
        edges.erase(it);
        return;
      }
    }
  };
  drop(src->m_edges, fwd, dst);
  drop(dst->m_edges, fwd.Reverse(), src);
  if (rel.id == PARENT_CHILD_RELATION_ID) dst->m_parent = nullptr;
  const StcHandle dstHandle = dst->m_handle;
  src->NotifyRelation(fwd, dst, false);
  if (Alive(dstHandle)) dst->NotifyRelation(fwd.Reverse(), src, false);
  return true;
}

// Unlike property delegates, a relation delegate is not called on registration; existing relations
// must be read separately. Registering it twice has no effect.
void CScriptable::RegisterRelationChangeDelegate(const RelationChangeDelegate& d) {
  if (d.IsEmpty()) throw CKelLogicError("Registering an empty relation delegate on " + GetDebugName());
  if (std::find(m_relationDelegates.begin(), m_relationDelegates.end(), d) == m_relationDelegates.end())
    m_relationDelegates.push_back(d);
}

void CScriptable::UnregisterRelationChangeDelegate(const RelationChangeDelegate& d) {
  m_relationDelegates.erase(std::remove(m_relationDelegates.begin(), m_relationDelegates.end(), d),
                            m_relationDelegates.end());
}

void CScriptable::NotifyRelation(RelationType rel, CScriptable* other, bool added) {
  const StcHandle self = m_handle;
  OnRelationModified(rel, other, added);
  // The copy keeps the loop valid while delegates add or remove entries in m_relationDelegates.
  const std::vector<RelationChangeDelegate> targets = m_relationDelegates;
  for (const auto& d : targets) {
    if (!Alive(self)) return;
    // A delegate unregistered by an earlier one is not called.
    if (std::find(m_relationDelegates.begin(), m_relationDelegates.end(), d) != m_relationDelegates.end())
      d(this, rel, other, added);
  }
}

void CScriptable::DetachAll(bool notify) {
  std::vector<Edge> edges;
  edges.swap(m_edges);
  m_parent = nullptr;
  for (const Edge& e : edges) {
    if (e.rel == ParentChild) e.other->m_parent = nullptr;
    if (e.other->m_edgesDroppedAfterChildren) continue;
    auto& theirs = e.other->m_edges;
    const RelationType mirror = e.rel.Reverse();
    for (auto it = theirs.begin(); it != theirs.end(); ++it) {
      if (it->rel == mirror && it->other == this) {
        theirs.erase(it);
        break;
      }
    }
  }
  if (!notify) return;
  for (const Edge& e : edges) {
    if (Alive(e.other->m_handle) && !e.other->IsDeleted())
      e.other->NotifyRelation(e.rel.Reverse(), this, false);
  }
}

CScriptable* CScriptable::GetObject(ClassId classId, RelationType rel) const {
  for (const Edge& e : m_edges)
    if (e.rel == rel && (classId == NULL_CLASS_ID || e.other->IsTypeOf(classId)) && !Detached(e))
      return e.other;
  return nullptr;
}

void CScriptable::GetObjects(ScriptableVec& out, ClassId classId, RelationType rel) const {
  out.clear();
  for (const Edge& e : m_edges)
    if (e.rel == rel && (classId == NULL_CLASS_ID || e.other->IsTypeOf(classId)) && !Detached(e))
      out.push_back(e.other);
}

ScriptableVec CScriptable::GetObjects(ClassId classId, RelationType rel) const {
  ScriptableVec out;
  GetObjects(out, classId, rel);
  return out;
}

// --- Lifetime ---

bool CScriptable::ConsentToDelete(std::vector<std::pair<CScriptable*, ObjectState>>& marked) {
  if (!OnMarkDelete()) return false;
  marked.emplace_back(this, m_state);
  m_state = STATE_DELETED;
  for (CScriptable* child : GetObjects(NULL_CLASS_ID, ParentChild)) {
    if (child->m_state == STATE_DELETED || child->m_parent != this) continue;
    if (!child->ConsentToDelete(marked)) return false;
  }
  return true;
}

// A refusal anywhere below must leave the whole tree as it was: a device that lost one mandatory child
// would break every later lookup of it.
bool CScriptable::MarkDelete(bool /*genEvent*/, bool /*recursive*/) {
  // An object already marked returns false, which also stops a callback from starting the same
  // deletion again.
  if (m_state == STATE_DELETED) return false;
  std::vector<std::pair<CScriptable*, ObjectState>> marked;
  bool agreed = false;
  try {
    agreed = ConsentToDelete(marked);
  } catch (...) {
    // An exception from a hook restores the states just as a refusal does, then goes on to the
    // caller.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) it->first->m_state = it->second;
    throw;
  }
  if (!agreed) {
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) it->first->m_state = it->second;
    return false;
  }
  DeleteConsented();
  return true;
}

void CScriptable::DeleteConsented() {
  Graveyard& g = TheGraveyard();
  ++g.depth;
  auto finish = [&g]() {
    if (--g.depth > 0) return;
    while (!g.dead.empty()) {
      std::vector<CScriptable*> dead;
      dead.swap(g.dead);
      for (CScriptable* o : dead) o->Meta().Destroy(o);
    }
  };
  try {
    const ScriptableVec children = GetObjects(NULL_CLASS_ID, ParentChild);
    m_edgesDroppedAfterChildren = true;
    for (CScriptable* child : children) {
      if (child->m_parent != this) continue;  // gone with an earlier sibling
      child->DeleteConsented();
    }
    m_edgesDroppedAfterChildren = false;
    DetachAll(true);
  } catch (...) {
    // The detached children are destroyed below: their edges go now.
    if (m_edgesDroppedAfterChildren) {
      const auto detached = [this](const Edge& e) { return Detached(e); };
      m_edges.erase(std::remove_if(m_edges.begin(), m_edges.end(), detached), m_edges.end());
      m_edgesDroppedAfterChildren = false;
    }
    finish();
    throw;
  }
  if (CProject::GetCurrentActiveInstance() == this) CProject::SetCurrentActiveInstance(nullptr);
  CHandleRegistry::Instance().Release(m_handle);
  g.dead.push_back(this);
  finish();
}

void CScriptableCreator::DestroyUninitialised(CScriptable* obj) {
  // No consent is asked on this path. Marking the object before its children are destroyed keeps
  // their DetachAll from notifying it.
  obj->m_state = STATE_DELETED;
  for (CScriptable* child : obj->GetObjects(NULL_CLASS_ID, ParentChild)) DestroyUninitialised(child);
  obj->DetachAll(true);
  if (CProject::GetCurrentActiveInstance() == obj) CProject::SetCurrentActiveInstance(nullptr);
  CHandleRegistry::Instance().Release(obj->m_handle);
  Graveyard& g = TheGraveyard();
  // Inside a running deletion the object waits with the other dead; otherwise it is destroyed at
  // once, after its children.
  if (g.depth > 0)
    g.dead.push_back(obj);
  else
    obj->Meta().Destroy(obj);
}

// Creates a fresh object of the same metaclass, then copies the values that differ and leaves the
// rest to DoClone. Returns null if creation gives none or a callback deletes the copy on the way.
CScriptable* CScriptable::Clone(CScriptable* parent) {
  CScriptable* copy = CScriptableCreator::Create(Meta(), parent);
  if (!copy) return nullptr;
  const StcHandle copyHandle = copy->m_handle;
  try {
    for (PropId id : m_store.GetIds()) {
      // The copy keeps the name it was created with, and ids its store lacks are passed over.
      if (id == PROP_NAME || !copy->m_store.Contains(id)) continue;
      const Property* mine = m_store.Find(id);
      Property* theirs = copy->m_store.FindForWrite(id);
      if (theirs->Equals(*mine)) continue;
      theirs->CopyValueFrom(*mine);
      copy->NotifyChanged(*theirs);
      // Listeners of the copy may delete it, after which its store must not be touched.
      if (!Alive(copyHandle)) return nullptr;
    }
    DoClone(*copy);
  } catch (...) {
    // A failed clone is not handed out half filled; the copy is deleted, if it still exists,
    // before the error goes on.
    if (Alive(copyHandle)) copy->MarkDelete();
    throw;
  }
  return copy;
}

}  // namespace framework
}  // namespace kel
