/*
 * Keeps named values in the order they were first added. The typed add_member overloads wrap their
 * argument in a Tm_value and end in the general one, which keeps names unique, while the typed
 * getters end in member, which finds the name and insists on the exact type. The pattern is that
 * of Message without the groups, and lookups are linear scans here too.
 */
#include "lynrpc/TmStruct.h"

#include <utility>

#include "lynrpc/Message.h"
#include "lynrpc/TmArray.h"
#include "lynrpc/TmExceptions.h"

namespace lynrpc {

Tm_struct::~Tm_struct() = default;

// The caller owns the copy. A derived class with fields of its own has to override this, as
// Tm_prenamed_struct does for its names.
Tm_struct* Tm_struct::clone() const { return new Tm_struct(*this); }

// Members are compared in order, so A, B differs from B, A. Only names and values count here; the
// name list of a Tm_prenamed_struct plays no part.
bool Tm_struct::equals(const Tm_struct& other) const {
  if (m_members.size() != other.m_members.size()) return false;
  for (std::size_t i = 0; i < m_members.size(); ++i) {
    if (m_members[i].name != other.m_members[i].name || m_members[i].value != other.m_members[i].value) {
      return false;
    }
  }
  return true;
}

// An existing name gets the new value, of whatever type, in its old place, and that position
// matters to equals and to the log text. The typed overloads have to pass a Tm_value explicitly to
// land here, or they would call themselves.
void Tm_struct::add_member(const std::string& name, Tm_value value) {
  for (Tm_struct_member& m : m_members) {
    if (m.name == name) {
      m.value = std::move(value);
      return;
    }
  }
  m_members.push_back(Tm_struct_member{name, std::move(value)});
}

// The argument's C++ type decides the stored type and so the getter that can read it back: a plain
// 5 is stored as int32, and get_member_uint16 then throws.
void Tm_struct::add_member(const std::string& name, int8_t value) { add_member(name, Tm_value(value)); }
void Tm_struct::add_member(const std::string& name, uint8_t value) { add_member(name, Tm_value(value)); }
void Tm_struct::add_member(const std::string& name, int16_t value) { add_member(name, Tm_value(value)); }
void Tm_struct::add_member(const std::string& name, uint16_t value) { add_member(name, Tm_value(value)); }
void Tm_struct::add_member(const std::string& name, int32_t value) { add_member(name, Tm_value(value)); }
void Tm_struct::add_member(const std::string& name, uint32_t value) { add_member(name, Tm_value(value)); }
void Tm_struct::add_member(const std::string& name, int64_t value) { add_member(name, Tm_value(value)); }
void Tm_struct::add_member(const std::string& name, uint64_t value) { add_member(name, Tm_value(value)); }
void Tm_struct::add_member(const std::string& name, double value) { add_member(name, Tm_value(value)); }
void Tm_struct::add_member(const std::string& name, bool value) { add_member(name, Tm_value(value)); }
void Tm_struct::add_member(const std::string& name, const std::string& value) {
  add_member(name, Tm_value(value));
}
// Takes string literals, which would otherwise convert to bool and be stored as one.
void Tm_struct::add_member(const std::string& name, const char* value) { add_member(name, Tm_value(value)); }
void Tm_struct::add_member(const std::string& name, const Tm_struct& value) {
  add_member(name, Tm_value(value));
}
void Tm_struct::add_member(const std::string& name, const Tm_array& value) {
  add_member(name, Tm_value(value));
}
void Tm_struct::add_member(const std::string& name, const Tm_date& value) {
  add_member(name, Tm_value(value));
}
void Tm_struct::add_member(const std::string& name, const Tm_binary& value) {
  add_member(name, Tm_value(value));
}
void Tm_struct::add_member(const std::string& name, const Tm_file& value) {
  add_member(name, Tm_value(value));
}
void Tm_struct::add_member(const std::string& name, const Message& value) {
  add_member(name, Tm_value(value));
}
// Tm_value::own wraps the pointer, and the general overload then replaces an existing member of
// that name as usual.
void Tm_struct::add_member_and_own(const std::string& name, Tm_struct* value) {
  add_member(name, Tm_value::own(value));
}
void Tm_struct::add_member_and_own(const std::string& name, Tm_array* value) {
  add_member(name, Tm_value::own(value));
}
void Tm_struct::add_member_and_own(const std::string& name, Message* value) {
  add_member(name, Tm_value::own(value));
}

// Null means that the name is absent, which is not an error here. A later add_member can move the
// list and leave the pointer dangling.
const Tm_value* Tm_struct::find(const std::string& name) const {
  for (const Tm_struct_member& m : m_members) {
    if (m.name == name) return &m.value;
  }
  return nullptr;
}

// Throws for a missing name or a wrong type, so the getters below can call the matching as_
// function without a check of their own. The mismatch text names the member and both types.
const Tm_value& Tm_struct::member(const std::string& name, Tm_value_type requested) const {
  const Tm_value* v = find(name);
  if (v == nullptr) throw Tm_exception("Tm_struct has no member '" + name + "'");
  if (v->type() != requested) {
    throw Tm_type_mismatch_exception(
        v->type(), requested,
        "Tm_struct member '" + name + "' is " + tm_type_name(v->type()) + ", not " + tm_type_name(requested));
  }
  return *v;
}

int8_t Tm_struct::get_member_int8(const std::string& n) const { return member(n, TMV_INT8).as_int8(); }
uint8_t Tm_struct::get_member_uint8(const std::string& n) const { return member(n, TMV_UINT8).as_uint8(); }
int16_t Tm_struct::get_member_int16(const std::string& n) const { return member(n, TMV_INT16).as_int16(); }
uint16_t Tm_struct::get_member_uint16(const std::string& n) const {
  return member(n, TMV_UINT16).as_uint16();
}
int32_t Tm_struct::get_member_int32(const std::string& n) const { return member(n, TMV_INT32).as_int32(); }
uint32_t Tm_struct::get_member_uint32(const std::string& n) const {
  return member(n, TMV_UINT32).as_uint32();
}
int64_t Tm_struct::get_member_int64(const std::string& n) const { return member(n, TMV_INT64).as_int64(); }
uint64_t Tm_struct::get_member_uint64(const std::string& n) const {
  return member(n, TMV_UINT64).as_uint64();
}
double Tm_struct::get_member_double(const std::string& n) const { return member(n, TMV_DOUBLE).as_double(); }
bool Tm_struct::get_member_bool(const std::string& n) const { return member(n, TMV_BOOL).as_bool(); }
// Getters that return a reference point into this struct and last no longer than the member does;
// the numbers, bool and date come back by value.
const std::string& Tm_struct::get_member_string(const std::string& n) const {
  return member(n, TMV_STRING).as_string();
}
const Tm_struct& Tm_struct::get_member_struct(const std::string& n) const {
  return member(n, TMV_STRUCT).as_struct();
}
const Tm_array& Tm_struct::get_member_array(const std::string& n) const {
  return member(n, TMV_ARRAY).as_array();
}
Tm_date Tm_struct::get_member_date(const std::string& n) const { return member(n, TMV_DATE).as_date(); }
const Tm_binary& Tm_struct::get_member_binary(const std::string& n) const {
  return member(n, TMV_BINARY).as_binary();
}
const Tm_file& Tm_struct::get_member_file(const std::string& n) const {
  return member(n, TMV_FILE).as_file();
}
const Message& Tm_struct::get_member_message(const std::string& n) const {
  return member(n, TMV_MESSAGE).as_message();
}

}  // namespace lynrpc
