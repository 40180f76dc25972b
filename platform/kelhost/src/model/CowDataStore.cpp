#include "kelhost/CowDataStore.h"

#include <algorithm>

#include "kelhost/Exceptions.h"
#include "kelhost/MetaClass.h"

namespace kel {
namespace framework {

CowDataStore::CowDataStore(const CowDataStore& other) { *this = other; }

CowDataStore& CowDataStore::operator=(const CowDataStore& other) {
  if (this == &other) return *this;
  m_owner = other.m_owner;
  m_order = other.m_order;
  m_index = other.m_index;
  // Collections are handed out by reference and bound to their owner, so they are never shared.
  for (Entry& e : m_index)
    if (e.second->IsCollection()) e.second = std::shared_ptr<Property>(e.second->Clone());
  return *this;
}

std::vector<CowDataStore::Entry>::iterator CowDataStore::LowerBound(PropId id) {
  return std::lower_bound(m_index.begin(), m_index.end(), id,
                          [](const Entry& e, PropId key) { return e.first < key; });
}

std::shared_ptr<Property>* CowDataStore::Slot(PropId id) {
  auto it = LowerBound(id);
  return it != m_index.end() && it->first == id ? &it->second : nullptr;
}

const std::shared_ptr<Property>* CowDataStore::Slot(PropId id) const {
  return const_cast<CowDataStore*>(this)->Slot(id);
}

void CowDataStore::AddProperty(std::unique_ptr<Property> prop) {
  if (!prop) throw CKelLogicError("Adding a null property to a data store");
  const PropId id = prop->GetPropertyId();
  auto it = LowerBound(id);
  if (it != m_index.end() && it->first == id) {
    it->second = std::shared_ptr<Property>(std::move(prop));
    return;
  }
  m_index.emplace(it, id, std::shared_ptr<Property>(std::move(prop)));
  m_order.push_back(id);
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
    auto it = LowerBound(id);
    if (it != m_index.end() && it->first == id) continue;
    const std::shared_ptr<Property>& p = *ancestor.Slot(id);
    m_index.emplace(it, id, p->IsCollection() ? std::shared_ptr<Property>(p->Clone()) : p);
    m_order.push_back(id);
  }
}

void CowDataStore::MergeBaseChain(const CMetaClass& mc) {
  for (const CMetaClass* c = mc.GetBase(); c; c = c->GetBase()) {
    const CowDataStore* s = c->GetDefaultStore();
    if (s) MergeFrom(*s);
  }
}

const Property* CowDataStore::Find(PropId id) const {
  const std::shared_ptr<Property>* slot = Slot(id);
  return slot ? slot->get() : nullptr;
}

Property* CowDataStore::FindForWrite(PropId id) {
  std::shared_ptr<Property>* slot = Slot(id);
  if (!slot) return nullptr;
  if (slot->use_count() > 1) *slot = std::shared_ptr<Property>((*slot)->Clone());
  return slot->get();
}

}  // namespace framework
}  // namespace kel
