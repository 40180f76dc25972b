/*
 * Holds properties by id, remembers the order they were added in, and shares them between copied
 * stores until one is written. Readers use Find; writers must use FindForWrite, which first gives
 * the store its own clone of a shared property. The merge methods fill in ids a store lacks from
 * its ancestors under the same sharing rule.
 */
#include "kelhost/CowDataStore.h"

#include "kelhost/Exceptions.h"
#include "kelhost/MetaClass.h"

namespace kel {
namespace framework {

CowDataStore::CowDataStore(const CowDataStore& other) { *this = other; }

CowDataStore& CowDataStore::operator=(const CowDataStore& other) {
  if (this == &other) return *this;
  m_owner = other.m_owner;
  m_order = other.m_order;
  m_index.clear();
  // Collections are handed out by reference and bound to their owner, so they are never shared.
  for (const auto& kv : other.m_index)
    m_index[kv.first] = kv.second->IsCollection() ? std::shared_ptr<Property>(kv.second->Clone()) : kv.second;
  return *this;
}

void CowDataStore::AddProperty(std::unique_ptr<Property> prop) {
  if (!prop) throw CKelLogicError("Adding a null property to a data store");
  PropId id = prop->GetPropertyId();
  // Replacing a property keeps its place; only a new id is appended, so m_order lists each id
  // once.
  if (!m_index.count(id)) m_order.push_back(id);
  m_index[id] = std::shared_ptr<Property>(std::move(prop));
}

Property& CowDataStore::AddDefault(const CMetaProperty& meta) {
  auto p = CreateDefaultProperty(meta);
  Property& ref = *p;
  AddProperty(std::move(p));
  return ref;
}

void CowDataStore::MergeFrom(const CowDataStore& ancestor) {
  if (&ancestor == this) return;
  for (PropId id : ancestor.m_order) {
    // An id already present wins, which lets a class override an inherited default.
    if (m_index.count(id)) continue;
    const auto& p = ancestor.m_index.at(id);
    m_index[id] = p->IsCollection() ? std::shared_ptr<Property>(p->Clone()) : p;
    m_order.push_back(id);
  }
}

void CowDataStore::MergeBaseChain(const CMetaClass& mc) {
  // Goes from the nearest base outwards. If parent and grandparent both define an id, the parent's
  // value is merged first and the grandparent's is skipped.
  for (const CMetaClass* c = mc.GetBase(); c; c = c->GetBase()) {
    const CowDataStore* s = c->GetDefaultStore();
    if (s) MergeFrom(*s);
  }
}

const Property* CowDataStore::Find(PropId id) const {
  auto it = m_index.find(id);
  return it == m_index.end() ? nullptr : it->second.get();
}

Property* CowDataStore::FindForWrite(PropId id) {
  auto it = m_index.find(id);
  if (it == m_index.end()) return nullptr;
  // A count above one means another holder would see the change. Pointers obtained earlier from
  // Find still refer to the old, shared property.
  if (it->second.use_count() > 1) it->second = std::shared_ptr<Property>(it->second->Clone());
  return it->second.get();
}

}  // namespace framework
}  // namespace kel
