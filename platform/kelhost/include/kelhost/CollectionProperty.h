#pragma once
// A collection property (maxOccurs = unbounded). An object's collections are bound to the object, so every
// change made through them stores the value, marks the object modified and notifies like Set does. A
// collection copied out of an object (or held in a default store) is unbound and notifies nobody.
#include <algorithm>
#include <string>
#include <vector>

#include "kelhost/Property.h"

namespace kel {
namespace framework {

class CScriptable;

class CollectionPropertyBase : public Property {
 public:
  using Property::Property;
  bool IsCollection() const override { return true; }
  virtual std::size_t Count() const = 0;
  // Appends one item given as text; throws CKelLogicError when it does not parse.
  virtual void AddFromString(const std::string& text) = 0;
  CScriptable* GetOwner() const { return m_owner; }
  void SetOwner(CScriptable* owner) { m_owner = owner; }

 protected:
  CollectionPropertyBase(const CollectionPropertyBase& o) : Property(o), m_owner(nullptr) {}
  void NotifyChanged();

 private:
  CScriptable* m_owner = nullptr;
};

template <typename T>
class CollectionProperty : public CollectionPropertyBase {
 public:
  explicit CollectionProperty(const CMetaProperty& meta) : CollectionPropertyBase(meta) {}

  std::size_t Count() const override { return m_items.size(); }
  bool IsEmpty() const { return m_items.empty(); }
  // Throws CKelLogicError on an index out of range.
  T GetAt(std::size_t i) const { return m_items.at(Check(i)); }
  const std::vector<T>& GetItems() const { return m_items; }
  void Get(std::vector<T>& out) const { out = m_items; }
  bool Contains(const T& v) const { return std::find(m_items.begin(), m_items.end(), v) != m_items.end(); }
  typename std::vector<T>::const_iterator begin() const { return m_items.begin(); }
  typename std::vector<T>::const_iterator end() const { return m_items.end(); }

  void Add(const T& v) {
    m_items.push_back(v);
    NotifyChanged();
  }
  void SetAt(std::size_t i, const T& v) {
    Check(i);
    if (m_items[i] == v) return;
    m_items[i] = v;
    NotifyChanged();
  }
  void RemoveAt(std::size_t i) {
    m_items.erase(m_items.begin() + Check(i));
    NotifyChanged();
  }
  // Removes the first item equal to v; false when there is none.
  bool Remove(const T& v) {
    auto it = std::find(m_items.begin(), m_items.end(), v);
    if (it == m_items.end()) return false;
    m_items.erase(it);
    NotifyChanged();
    return true;
  }
  void Clear() {
    if (m_items.empty()) return;
    m_items.clear();
    NotifyChanged();
  }
  // Replaces the items; notifies only when they differ.
  void Set(const std::vector<T>& items) {
    if (items == m_items) return;
    m_items = items;
    NotifyChanged();
  }

  void AddFromString(const std::string& text) override {
    Add(property_detail::FromText<T>(text, [this] { return Describe(); }));
  }
  std::unique_ptr<Property> Clone() const override {
    return std::unique_ptr<Property>(new CollectionProperty(*this));
  }
  bool Equals(const Property& other) const override {
    auto* o = dynamic_cast<const CollectionProperty*>(&other);
    return o && o->m_items == m_items;
  }
  std::string ToString() const override {
    std::string s;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
      if (i) s += ",";
      s += property_detail::ToText(T(m_items[i]));
    }
    return s;
  }
  // Comma-separated items; an empty text gives an empty collection. Not notified.
  void FromString(const std::string& text) override {
    std::vector<T> items;
    std::size_t pos = 0;
    while (!text.empty()) {
      std::size_t c = text.find(',', pos);
      items.push_back(property_detail::FromText<T>(text.substr(pos, c - pos), [this] { return Describe(); }));
      if (c == std::string::npos) break;
      pos = c + 1;
    }
    m_items = items;
  }
  void CopyValueFrom(const Property& other) override {
    auto* o = dynamic_cast<const CollectionProperty*>(&other);
    if (!o) throw CKelLogicError("Type mismatch copying into " + Describe());
    m_items = o->m_items;
  }

 private:
  CollectionProperty(const CollectionProperty&) = default;
  std::size_t Check(std::size_t i) const {
    if (i >= m_items.size())
      throw CKelLogicError("Index " + std::to_string(i) + " out of range for " + Describe());
    return i;
  }
  std::vector<T> m_items;
};

}  // namespace framework
}  // namespace kel
