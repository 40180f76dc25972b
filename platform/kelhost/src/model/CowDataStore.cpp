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
  m_order = other.m_order;  // shared
  m_index = other.m_index;
  // Collections are handed out by reference and bound to their owner, so they are never shared.
  for (Entry& e : m_index)
    if (e.second->IsCollection()) e.second = std::shared_ptr<Property>(e.second->Clone());
  return *this;
}

const std::vector<PropId>& CowDataStore::GetIds() const {
  static const std::vector<PropId> kNone;
  return m_order ? *m_order : kNone;
}

std::vector<PropId>& CowDataStore::WritableOrder() {
  if (!m_order) {
    m_order = std::make_shared<std::vector<PropId>>();
  } else if (m_order.use_count() > 1) {
    m_order = std::make_shared<std::vector<PropId>>(*m_order);
  }
  return *m_order;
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
  WritableOrder().push_back(id);
}

Property& CowDataStore::AddDefault(const CMetaProperty& meta) {
  auto p = CreateDefaultProperty(meta);
  Property& ref = *p;
  AddProperty(std::move(p));
  return ref;
}

void CowDataStore::MergeFrom(const CowDataStore& ancestor) {
  if (&ancestor == this) return;
  for (PropId id : ancestor.GetIds()) {
    auto it = LowerBound(id);
    if (it != m_index.end() && it->first == id) continue;
    const std::shared_ptr<Property>& p = *ancestor.Slot(id);
    m_index.emplace(it, id, p->IsCollection() ? std::shared_ptr<Property>(p->Clone()) : p);
    WritableOrder().push_back(id);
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
  const std::shared_ptr<Property>* slot = Slot(id);
  return slot ? slot->get() : nullptr;
}

Property* CowDataStore::FindForWrite(PropId id) {
  std::shared_ptr<Property>* slot = Slot(id);
  if (!slot) return nullptr;
  if (slot->use_count() > 1) *slot = (*slot)->CloneShared();
  return slot->get();
}

}  // namespace framework
}  // namespace kel
