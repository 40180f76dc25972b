/*
 * Keeps the members of a message in insertion order, each found by its group and name together.
 * The add_member overloads wrap their argument in a Tm_value and end in put, which is what keeps a
 * group and name pair unique. The typed getters go through member, which finds the value and
 * checks its type before the matching as_ call. Lookups scan the list from the front, so their
 * cost grows with the number of members.
 */
#include "lynrpc/Message.h"

#include <algorithm>
#include <utility>

#include "lynrpc/TmExceptions.h"

namespace lynrpc {

// Removes one group and keeps the rest in their order, which operator== and the log text depend
// on.
void Message::clear(uint32_t group) {
  m_members.erase(std::remove_if(m_members.begin(), m_members.end(),
                                 [group](const Tm_member& m) { return m.group == group; }),
                  m_members.end());
}

// A second value for the same group and name replaces the first in its old place, even with
// another type: after A, B and A again the order is still A, B. The same name in another group is
// a separate member.
void Message::put(uint32_t group, const std::string& name, Tm_value value) {
  for (Tm_member& m : m_members) {
    if (m.group == group && m.name == name) {
      m.value = std::move(value);
      return;
    }
  }
  m_members.push_back(Tm_member{group, name, std::move(value)});
}

// The C++ type of the argument picks the stored type: a plain literal 5 goes in as int32, and a
// getter for another type then throws. Cast the value when the reader expects a narrower or
// unsigned type.
void Message::add_member(uint32_t g, const std::string& n, int8_t v) { put(g, n, Tm_value(v)); }
void Message::add_member(uint32_t g, const std::string& n, uint8_t v) { put(g, n, Tm_value(v)); }
void Message::add_member(uint32_t g, const std::string& n, int16_t v) { put(g, n, Tm_value(v)); }
void Message::add_member(uint32_t g, const std::string& n, uint16_t v) { put(g, n, Tm_value(v)); }
void Message::add_member(uint32_t g, const std::string& n, int32_t v) { put(g, n, Tm_value(v)); }
void Message::add_member(uint32_t g, const std::string& n, uint32_t v) { put(g, n, Tm_value(v)); }
void Message::add_member(uint32_t g, const std::string& n, int64_t v) { put(g, n, Tm_value(v)); }
void Message::add_member(uint32_t g, const std::string& n, uint64_t v) { put(g, n, Tm_value(v)); }
void Message::add_member(uint32_t g, const std::string& n, double v) { put(g, n, Tm_value(v)); }
void Message::add_member(uint32_t g, const std::string& n, bool v) { put(g, n, Tm_value(v)); }
void Message::add_member(uint32_t g, const std::string& n, const std::string& v) { put(g, n, Tm_value(v)); }
// Without this overload a string literal would convert to bool, which C++ prefers over building a
// std::string.
void Message::add_member(uint32_t g, const std::string& n, const char* v) { put(g, n, Tm_value(v)); }
void Message::add_member(uint32_t g, const std::string& n, const Tm_array& v) { put(g, n, Tm_value(v)); }
void Message::add_member(uint32_t g, const std::string& n, const Tm_struct& v) { put(g, n, Tm_value(v)); }
void Message::add_member(uint32_t g, const std::string& n, const Tm_date& v) { put(g, n, Tm_value(v)); }
void Message::add_member(uint32_t g, const std::string& n, const Tm_binary& v) { put(g, n, Tm_value(v)); }
void Message::add_member(uint32_t g, const std::string& n, const Tm_file& v) { put(g, n, Tm_value(v)); }
void Message::add_member(uint32_t g, const std::string& n, const Message& v) { put(g, n, Tm_value(v)); }
void Message::add_member(uint32_t g, const std::string& n, Tm_value v) { put(g, n, std::move(v)); }
// The pointer overloads differ only in wrapping through Tm_value::own; put then applies the same
// replace rule.
void Message::add_member_and_own(uint32_t g, const std::string& n, Tm_array* v) {
  put(g, n, Tm_value::own(v));
}
void Message::add_member_and_own(uint32_t g, const std::string& n, Tm_struct* v) {
  put(g, n, Tm_value::own(v));
}
void Message::add_member_and_own(uint32_t g, const std::string& n, Message* v) {
  put(g, n, Tm_value::own(v));
}

// Returns a null pointer for a missing member, so a caller can test for one without an exception.
// The pointer leads into m_members, and adding or clearing members can leave it dangling.
const Tm_value* Message::find(uint32_t group, const std::string& name) const {
  for (const Tm_member& m : m_members) {
    if (m.group == group && m.name == name) return &m.value;
  }
  return nullptr;
}

// The type must match exactly, without widening: a uint8 holding 5 cannot be read by
// get_member_int32. Tm_type_mismatch_exception derives from Tm_exception, so a handler that tells
// a wrong type from a missing member must catch the mismatch first.
const Tm_value& Message::member(uint32_t group, const std::string& name, Tm_value_type requested) const {
  const Tm_value* v = find(group, name);
  if (v == nullptr) {
    throw Tm_exception("Message has no member '" + name + "' in group " + std::to_string(group));
  }
  if (v->type() != requested) {
    throw Tm_type_mismatch_exception(v->type(), requested,
                                     "Message member '" + name + "' in group " + std::to_string(group) +
                                         " is " + tm_type_name(v->type()) + ", not " +
                                         tm_type_name(requested));
  }
  return *v;
}

int8_t Message::get_member_int8(uint32_t g, const std::string& n) const {
  return member(g, n, TMV_INT8).as_int8();
}
uint8_t Message::get_member_uint8(uint32_t g, const std::string& n) const {
  return member(g, n, TMV_UINT8).as_uint8();
}
int16_t Message::get_member_int16(uint32_t g, const std::string& n) const {
  return member(g, n, TMV_INT16).as_int16();
}
uint16_t Message::get_member_uint16(uint32_t g, const std::string& n) const {
  return member(g, n, TMV_UINT16).as_uint16();
}
int32_t Message::get_member_int32(uint32_t g, const std::string& n) const {
  return member(g, n, TMV_INT32).as_int32();
}
uint32_t Message::get_member_uint32(uint32_t g, const std::string& n) const {
  return member(g, n, TMV_UINT32).as_uint32();
}
int64_t Message::get_member_int64(uint32_t g, const std::string& n) const {
  return member(g, n, TMV_INT64).as_int64();
}
uint64_t Message::get_member_uint64(uint32_t g, const std::string& n) const {
  return member(g, n, TMV_UINT64).as_uint64();
}
double Message::get_member_double(uint32_t g, const std::string& n) const {
  return member(g, n, TMV_DOUBLE).as_double();
}
bool Message::get_member_bool(uint32_t g, const std::string& n) const {
  return member(g, n, TMV_BOOL).as_bool();
}
// Getters that return a reference point into this message, so copy the result if it has to outlive
// the message or a change to its members.
const std::string& Message::get_member_string(uint32_t g, const std::string& n) const {
  return member(g, n, TMV_STRING).as_string();
}
const Tm_array& Message::get_member_array(uint32_t g, const std::string& n) const {
  return member(g, n, TMV_ARRAY).as_array();
}
const Tm_struct& Message::get_member_struct(uint32_t g, const std::string& n) const {
  return member(g, n, TMV_STRUCT).as_struct();
}
Tm_date Message::get_member_date(uint32_t g, const std::string& n) const {
  return member(g, n, TMV_DATE).as_date();
}
const Tm_binary& Message::get_member_binary(uint32_t g, const std::string& n) const {
  return member(g, n, TMV_BINARY).as_binary();
}
const Tm_file& Message::get_member_file(uint32_t g, const std::string& n) const {
  return member(g, n, TMV_FILE).as_file();
}
const Message& Message::get_member_message(uint32_t g, const std::string& n) const {
  return member(g, n, TMV_MESSAGE).as_message();
}

// Order counts: the same members added in another order make an unequal message. The sizes are
// compared first, so the loop can index both lists with one counter.
bool operator==(const Message& a, const Message& b) {
  if (a.m_msgType != b.m_msgType || a.m_requestName != b.m_requestName ||
      a.m_members.size() != b.m_members.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.m_members.size(); ++i) {
    const Tm_member& x = a.m_members[i];
    const Tm_member& y = b.m_members[i];
    if (x.group != y.group || x.name != y.name || x.value != y.value) return false;
  }
  return true;
}

}  // namespace lynrpc
