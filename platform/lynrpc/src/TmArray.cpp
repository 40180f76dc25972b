/*
 * Implements an array whose elements share one type, set at construction. The add methods go
 * through append, which rejects a value of another type, and the typed getters go through element,
 * which checks the requested type and then the index. accept feeds the elements to a visitor in
 * index order, and equals takes the same route to read arrays of derived classes, which may keep
 * their data outside m_container.
 */
#include "lynrpc/TmArray.h"

#include <memory>
#include <typeinfo>
#include <utility>

#include "lynrpc/Message.h"
#include "lynrpc/TmExceptions.h"
#include "lynrpc/TmStruct.h"
#include "lynrpc/TmVisitor.h"

namespace lynrpc {

namespace {

// Runs inside the member initializer, so an invalid type code throws before the array exists. The
// values are not compared with the code; the caller has to pass ones that match.
Tm_value_container checked_container(Tm_value_container c) {
  if (!is_valid_type(c.elementType)) {
    throw Tm_exception("invalid array element type code " + std::to_string(static_cast<int>(c.elementType)));
  }
  return c;
}

// Copies the elements of any array, whatever its storage, through its accept.
class CollectingVisitor : public Tm_visitor {
 public:
  std::vector<Tm_value> values;
  void visit_int8(int8_t v) override { values.emplace_back(v); }
  void visit_uint8(uint8_t v) override { values.emplace_back(v); }
  void visit_int16(int16_t v) override { values.emplace_back(v); }
  void visit_uint16(uint16_t v) override { values.emplace_back(v); }
  void visit_int32(int32_t v) override { values.emplace_back(v); }
  void visit_uint32(uint32_t v) override { values.emplace_back(v); }
  void visit_int64(int64_t v) override { values.emplace_back(v); }
  void visit_uint64(uint64_t v) override { values.emplace_back(v); }
  void visit_double(double v) override { values.emplace_back(v); }
  void visit_bool(bool v) override { values.emplace_back(v); }
  void visit_string(const std::string& v) override { values.emplace_back(v); }
  void visit_struct(const Tm_struct& v) override { values.emplace_back(v); }
  void visit_array(const Tm_array& v) override { values.emplace_back(v); }
  void visit_date(const Tm_date& v) override { values.emplace_back(v); }
  void visit_binary(const Tm_binary& v) override { values.emplace_back(v); }
  void visit_file(const Tm_file& v) override { values.emplace_back(v); }
  void visit_message(const Message& v) override { values.emplace_back(v); }
};

std::vector<Tm_value> elements_of(const Tm_array& a) {
  CollectingVisitor c;
  a.accept(c);
  // The move is needed because values is a member of a local, which a plain return would copy.
  return std::move(c.values);
}

}  // namespace

Tm_array::Tm_array(Tm_value_type elementType) : Tm_array(Tm_value_container{elementType, {}}) {}

Tm_array::Tm_array(Tm_value_container container) : m_container(checked_container(std::move(container))) {}

// The caller owns the copy. A derived class has to override this, or its clone is cut down to a
// plain Tm_array.
Tm_array* Tm_array::clone() const { return new Tm_array(*this); }

Tm_array::~Tm_array() = default;

bool Tm_array::equals(const Tm_array& other) const {
  if (this == &other) return true;
  // Type and count come first, so two empty arrays of different element types are unequal.
  if (get_value_type() != other.get_value_type() || get_member_count() != other.get_member_count()) {
    return false;
  }
  // Plain arrays compare their storage; any other class is read through accept.
  if (typeid(*this) == typeid(Tm_array) && typeid(other) == typeid(Tm_array)) {
    return m_container.values == other.m_container.values;
  }
  // Copies the elements of both arrays before comparing, which costs more than the storage
  // comparison above.
  return elements_of(*this) == elements_of(other);
}

Tm_value_type Tm_array::get_value_type() const { return m_container.elementType; }

void Tm_array::accept(Tm_visitor& visitor) const {
  for (const Tm_value& v : m_container.values) v.accept(visitor);
}

void Tm_array::clear() { m_container.values.clear(); }

void Tm_array::reserve(int count) {
  // A zero or negative count is ignored; cast to size_t, -1 would become a huge request and make
  // reserve throw.
  if (count > 0) m_container.values.reserve(static_cast<std::size_t>(count));
}

// Compares only the outer type, so an array of arrays takes inner arrays with differing element
// types. The check comes before push_back, so a rejected value leaves the array as it was.
void Tm_array::append(Tm_value value) {
  if (value.type() != m_container.elementType) {
    throw Tm_type_mismatch_exception(m_container.elementType, value.type(),
                                     "cannot add a " + tm_type_name(value.type()) + " to an array of " +
                                         tm_type_name(m_container.elementType));
  }
  m_container.values.push_back(std::move(value));
}

// Nothing is converted to the element type. Adding a plain 5 to an array of uint8 throws, as the
// literal is wrapped as int32; cast it to uint8_t first.
void Tm_array::add_member(int8_t value) { append(Tm_value(value)); }
void Tm_array::add_member(uint8_t value) { append(Tm_value(value)); }
void Tm_array::add_member(int16_t value) { append(Tm_value(value)); }
void Tm_array::add_member(uint16_t value) { append(Tm_value(value)); }
void Tm_array::add_member(int32_t value) { append(Tm_value(value)); }
void Tm_array::add_member(uint32_t value) { append(Tm_value(value)); }
void Tm_array::add_member(int64_t value) { append(Tm_value(value)); }
void Tm_array::add_member(uint64_t value) { append(Tm_value(value)); }
void Tm_array::add_member(double value) { append(Tm_value(value)); }
void Tm_array::add_member(bool value) { append(Tm_value(value)); }
void Tm_array::add_member(const std::string& value) { append(Tm_value(value)); }
void Tm_array::add_member(const Tm_struct& value) { append(Tm_value(value)); }
void Tm_array::add_member(const Tm_array& value) { append(Tm_value(value)); }
void Tm_array::add_member(const Tm_date& value) { append(Tm_value(value)); }
void Tm_array::add_member(const Tm_binary& value) { append(Tm_value(value)); }
void Tm_array::add_member(const Tm_file& value) { append(Tm_value(value)); }
// Objects given by pointer pass the same type check: a struct cannot go into an array of messages.
void Tm_array::add_member_and_own(Tm_struct* value) { append(Tm_value::own(value)); }
void Tm_array::add_member_and_own(Tm_array* value) { append(Tm_value::own(value)); }
void Tm_array::add_member_and_own(Message* value) { append(Tm_value::own(value)); }

int Tm_array::get_member_count() const { return static_cast<int>(m_container.values.size()); }

// The elements share one type, yet the index is still checked. An empty array has no valid index,
// so index 0 throws with the range [0, -1].
Tm_value_type Tm_array::get_member_value_type(int index) const {
  if (index < 0 || index >= get_member_count()) {
    throw Tm_out_of_range_exception(index, 0, get_member_count() - 1);
  }
  return m_container.elementType;
}

// The type is checked before the index, so a wrong getter on an empty array reports a type
// mismatch and not a range error. The reference leads into m_container and can dangle after an
// append or clear.
const Tm_value& Tm_array::element(int index, Tm_value_type requested) const {
  if (m_container.elementType != requested)
    throw Tm_type_mismatch_exception(m_container.elementType, requested);
  if (index < 0 || index >= get_member_count()) {
    throw Tm_out_of_range_exception(index, 0, get_member_count() - 1);
  }
  return m_container.values[static_cast<std::size_t>(index)];
}

int8_t Tm_array::get_member_int8(int index) const { return element(index, TMV_INT8).as_int8(); }
uint8_t Tm_array::get_member_uint8(int index) const { return element(index, TMV_UINT8).as_uint8(); }
int16_t Tm_array::get_member_int16(int index) const { return element(index, TMV_INT16).as_int16(); }
uint16_t Tm_array::get_member_uint16(int index) const { return element(index, TMV_UINT16).as_uint16(); }
int32_t Tm_array::get_member_int32(int index) const { return element(index, TMV_INT32).as_int32(); }
uint32_t Tm_array::get_member_uint32(int index) const { return element(index, TMV_UINT32).as_uint32(); }
int64_t Tm_array::get_member_int64(int index) const { return element(index, TMV_INT64).as_int64(); }
uint64_t Tm_array::get_member_uint64(int index) const { return element(index, TMV_UINT64).as_uint64(); }
double Tm_array::get_member_double(int index) const { return element(index, TMV_DOUBLE).as_double(); }
bool Tm_array::get_member_bool(int index) const { return element(index, TMV_BOOL).as_bool(); }
// Returns a copy, unlike the struct and message getters, so the string stays valid when the array
// changes.
std::string Tm_array::get_member_string(int index) const { return element(index, TMV_STRING).as_string(); }
const Tm_array& Tm_array::get_member_array(int index) const { return element(index, TMV_ARRAY).as_array(); }
const Tm_struct& Tm_array::get_member_struct(int index) const {
  return element(index, TMV_STRUCT).as_struct();
}
Tm_date Tm_array::get_member_date(int index) const { return element(index, TMV_DATE).as_date(); }
const Tm_binary& Tm_array::get_member_binary(int index) const {
  return element(index, TMV_BINARY).as_binary();
}
const Tm_file& Tm_array::get_member_file(int index) const { return element(index, TMV_FILE).as_file(); }
const Message& Tm_array::get_member_message(int index) const {
  return element(index, TMV_MESSAGE).as_message();
}

}  // namespace lynrpc
