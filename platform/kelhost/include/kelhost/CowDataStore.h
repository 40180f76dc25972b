#pragma once
// A store of property objects keyed by PropId, in insertion order. Copying a store shares its scalar
// property objects (copy on write: a write through FindForWrite unshares that entry) and deep-copies its
// collections. A class's default-value store is a static meta object; each object's store starts as a
// copy of it. Not thread-safe (task hold).
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "kelhost/Property.h"

namespace kel {
namespace framework {

class CMetaClass;

class CowDataStore {
 public:
  CowDataStore() = default;
  explicit CowDataStore(const CMetaClass& owner) : m_owner(&owner) {}
  CowDataStore(const CowDataStore& other);
  CowDataStore& operator=(const CowDataStore& other);

  const CMetaClass* GetOwner() const { return m_owner; }

  // Adds (or replaces) the entry of the property's id.
  void AddProperty(std::unique_ptr<Property> prop);
  // Adds the default-valued property object of the meta-property (CreateDefaultProperty) and returns it.
  Property& AddDefault(const CMetaProperty& meta);
  // Adds the entries of `ancestor` that this store lacks.
  void MergeFrom(const CowDataStore& ancestor);
  // MergeFrom the default store of every ancestor of `mc`, walking up the base chain.
  void MergeBaseChain(const CMetaClass& mc);

  bool Contains(PropId id) const { return Slot(id) != nullptr; }
  std::size_t Size() const { return GetIds().size(); }
  const std::vector<PropId>& GetIds() const;
  const Property* Find(PropId id) const;
  // The entry, unshared first so that it may be changed; null when absent.
  Property* FindForWrite(PropId id);
  // Calls fn(Property&) for every collection entry; a store's collections are never shared.
  template <typename Fn>
  void ForEachCollection(Fn&& fn) {
    for (Entry& e : m_index)
      if (e.second->IsCollection()) fn(*e.second);
  }

 private:
  using Entry = std::pair<PropId, std::shared_ptr<Property>>;

  // Inline: every property read and write looks its entry up.
  const std::shared_ptr<Property>* Slot(PropId id) const { return const_cast<CowDataStore*>(this)->Slot(id); }
  std::shared_ptr<Property>* Slot(PropId id) {
    auto it = LowerBound(id);
    return it != m_index.end() && it->first == id ? &it->second : nullptr;
  }
  // Where `id` is or would go in m_index.
  std::vector<Entry>::iterator LowerBound(PropId id) {
    return std::lower_bound(m_index.begin(), m_index.end(), id,
                            [](const Entry& e, PropId key) { return e.first < key; });
  }

  const CMetaClass* m_owner = nullptr;
  // Sorted by id: every object holds a copy, so one block beats a node per property.
  std::vector<Entry> m_index;
  // The ids in insertion order, shared by copies until one adds an entry (objects' stores never do).
  std::shared_ptr<std::vector<PropId>> m_order;
  std::vector<PropId>& WritableOrder();
};

}  // namespace framework
}  // namespace kel
