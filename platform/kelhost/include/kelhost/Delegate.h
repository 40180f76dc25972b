#pragma once
// A small delegate: an object pointer plus a member function (or a plain function). Delegates compare
// equal when they name the same object and function, and are ordered, so they can sit in a std::set.
// A delegate does not own its object: whoever registers one unregisters it before the object dies.
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>

#include "kelhost/Exceptions.h"

namespace kel {
namespace framework {

template <typename Sig>
class Delegate;

template <typename R, typename... A>
class Delegate<R(A...)> {
 public:
  Delegate() = default;

  template <class C>
  Delegate(C* obj, R (C::*fn)(A...)) : m_obj(obj), m_stub(&MemberStub<C, R (C::*)(A...)>) {
    Store(fn);
  }
  template <class C>
  Delegate(const C* obj, R (C::*fn)(A...) const)
      : m_obj(const_cast<C*>(obj)), m_stub(&ConstMemberStub<C, R (C::*)(A...) const>) {
    Store(fn);
  }
  explicit Delegate(R (*fn)(A...)) : m_stub(&FreeStub) { Store(fn); }

  // Throws CKelLogicError when empty.
  R operator()(A... args) const {
    if (!m_stub) throw CKelLogicError("Calling an empty delegate");
    return m_stub(m_obj, m_method, std::forward<A>(args)...);
  }

  bool IsEmpty() const { return m_stub == nullptr; }
  explicit operator bool() const { return m_stub != nullptr; }
  void* GetObject() const { return m_obj; }

  friend bool operator==(const Delegate& a, const Delegate& b) { return Compare(a, b) == 0; }
  friend bool operator!=(const Delegate& a, const Delegate& b) { return Compare(a, b) != 0; }
  friend bool operator<(const Delegate& a, const Delegate& b) { return Compare(a, b) < 0; }

 private:
  static constexpr std::size_t kMethodSize = 2 * sizeof(void*);
  using Stub = R (*)(void*, const unsigned char*, A...);

  template <typename F>
  void Store(F fn) {
    static_assert(sizeof(F) <= kMethodSize, "member function pointer too large for a delegate");
    std::memcpy(m_method, &fn, sizeof(F));
  }
  template <typename F>
  static F Load(const unsigned char* bytes) {
    F fn;
    std::memcpy(&fn, bytes, sizeof(F));
    return fn;
  }
  template <class C, typename F>
  static R MemberStub(void* obj, const unsigned char* m, A... args) {
    return (static_cast<C*>(obj)->*Load<F>(m))(std::forward<A>(args)...);
  }
  template <class C, typename F>
  static R ConstMemberStub(void* obj, const unsigned char* m, A... args) {
    return (static_cast<const C*>(obj)->*Load<F>(m))(std::forward<A>(args)...);
  }
  static R FreeStub(void*, const unsigned char* m, A... args) {
    return Load<R (*)(A...)>(m)(std::forward<A>(args)...);
  }
  static int Compare(const Delegate& a, const Delegate& b) {
    auto ao = reinterpret_cast<std::uintptr_t>(a.m_obj), bo = reinterpret_cast<std::uintptr_t>(b.m_obj);
    if (ao != bo) return ao < bo ? -1 : 1;
    auto as = reinterpret_cast<std::uintptr_t>(a.m_stub), bs = reinterpret_cast<std::uintptr_t>(b.m_stub);
    if (as != bs) return as < bs ? -1 : 1;
    return std::memcmp(a.m_method, b.m_method, kMethodSize);
  }

  void* m_obj = nullptr;
  Stub m_stub = nullptr;
  alignas(void*) unsigned char m_method[kMethodSize] = {};
};

// MakeDelegate(obj, &C::f): obj may be of a class derived from C.
template <class T, class C, typename R, typename... A>
Delegate<R(A...)> MakeDelegate(T* obj, R (C::*fn)(A...)) {
  return Delegate<R(A...)>(static_cast<C*>(obj), fn);
}
template <class T, class C, typename R, typename... A>
Delegate<R(A...)> MakeDelegate(const T* obj, R (C::*fn)(A...) const) {
  return Delegate<R(A...)>(static_cast<const C*>(obj), fn);
}
template <typename R, typename... A>
Delegate<R(A...)> MakeDelegate(R (*fn)(A...)) {
  return Delegate<R(A...)>(fn);
}

}  // namespace framework
}  // namespace kel
