#pragma once
// Look-ups of one object's children by a key (a device type's name, a command type) that answer as a scan
// of the children in child order would: the first child with that key. The parent keeps its index in step
// from its own notifications: Add when a child is attached (a new child always comes last), Remove when one
// is detached, Rekey when a child's key changed. Used under the task hold.
#include <cstdint>
#include <functional>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kel {
namespace configurator {

// For a handful of children (the twenty command configs of a type, the aliases): a list in child order,
// searched; cheaper than hashing at that size.
template <typename Child, typename Key>
class SmallChildIndex {
 public:
  void Reserve(std::size_t count) { m_entries.reserve(count); }
  void Add(Child* child, const Key& key) { m_entries.push_back({child, key}); }
  void Remove(const Child* child) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
      if (it->child != child) continue;
      m_entries.erase(it);
      return;
    }
  }
  void Rekey(const Child* child, const Key& key) {
    for (Entry& entry : m_entries) {
      if (entry.child != child) continue;
      entry.key = key;
      return;
    }
  }
  // The first child with `key` that `accept` takes, or null.
  template <typename Accept>
  Child* First(const Key& key, Accept accept) const {
    for (const Entry& entry : m_entries) {
      if (entry.key == key && accept(entry.child)) return entry.child;
    }
    return nullptr;
  }
  Child* First(const Key& key) const {
    return First(key, [](const Child*) { return true; });
  }
  std::size_t Count(const Key& key) const {
    std::size_t count = 0;
    for (const Entry& entry : m_entries) count += entry.key == key ? 1 : 0;
    return count;
  }
  // Every child with `key`, in child order; a copy, so that the caller may change the children.
  std::vector<Child*> All(const Key& key) const {
    std::vector<Child*> found;
    for (const Entry& entry : m_entries) {
      if (entry.key == key) found.push_back(entry.child);
    }
    return found;
  }

 private:
  struct Entry {
    Child* child;
    Key key;
  };
  std::vector<Entry> m_entries;
};

// For many children (the device types of a project): hashed by key; children that share a key are kept in
// child order.
template <typename Child, typename Key, typename Hash = std::hash<Key>>
class ChildIndex {
 public:
  void Add(Child* child, const Key& key) { Place(child, m_next++, key); }
  void Remove(const Child* child) {
    const auto slot = m_slots.find(child);
    if (slot == m_slots.end()) return;
    Unplace(child, slot->second);
    m_slots.erase(slot);
  }
  void Rekey(Child* child, const Key& key) {
    const auto slot = m_slots.find(child);
    if (slot == m_slots.end() || slot->second.key == key) return;
    const uint64_t order = slot->second.order;
    Unplace(child, slot->second);
    m_slots.erase(slot);
    Place(child, order, key);
  }
  Child* First(const Key& key) const {
    const auto group = m_byKey.find(key);
    return group == m_byKey.end() ? nullptr : group->second.front().second;
  }

 private:
  struct Slot {
    uint64_t order;  // place among the children: later children have larger numbers
    Key key;
  };
  using Group = std::vector<std::pair<uint64_t, Child*>>;

  void Place(Child* child, uint64_t order, const Key& key) {
    m_slots.emplace(child, Slot{order, key});
    Group& group = m_byKey[key];
    auto at = group.end();
    while (at != group.begin() && std::prev(at)->first > order) --at;
    group.insert(at, {order, child});
  }
  void Unplace(const Child* child, const Slot& slot) {
    const auto group = m_byKey.find(slot.key);
    if (group == m_byKey.end()) return;
    for (auto it = group->second.begin(); it != group->second.end(); ++it) {
      if (it->second != child) continue;
      group->second.erase(it);
      break;
    }
    if (group->second.empty()) m_byKey.erase(group);
  }

  uint64_t m_next = 0;
  std::unordered_map<const Child*, Slot> m_slots;
  std::unordered_map<Key, Group, Hash> m_byKey;
};

// One parent-child change: `child`, whose key is `key`, attached (`added`) or detached.
template <typename Index, typename Child, typename Key>
void FollowChild(Index& index, Child* child, const Key& key, bool added) {
  if (added) {
    index.Add(child, key);
  } else {
    index.Remove(child);
  }
}

}  // namespace configurator
}  // namespace kel
