/*
 * Holds one value together with its type. Simple types sit directly in the variant m_data, while
 * structs, arrays and messages sit behind a Tm_box that owns a heap object and clones it when
 * copied. Constructors taking a reference copy their argument; own() takes over a pointer instead.
 * The as_ methods read through get(), which throws on a wrong type, and both accept() and
 * operator== switch on type() before using those reads.
 */
#include "lynrpc/TmValue.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "lynrpc/Message.h"
#include "lynrpc/TmArray.h"
#include "lynrpc/TmExceptions.h"
#include "lynrpc/TmStruct.h"
#include "lynrpc/TmVisitor.h"

namespace lynrpc {

namespace {

// Deep copy that keeps the dynamic class of structs and arrays.
Tm_struct* copy_of(const Tm_struct& v) { return v.clone(); }
Tm_array* copy_of(const Tm_array& v) { return v.clone(); }
// Uses the copy constructor, so the copy is a plain Message whatever the class of the source.
Message* copy_of(const Message& v) { return new Message(v); }

// Tells the boxed alternatives of the variant from the plain ones at compile time, for operator==.
template <typename T>
struct is_box : std::false_type {};
template <typename T>
struct is_box<Tm_box<T>> : std::true_type {};

// Refuses null before a box is built from the pointer, because as_struct(), as_array() and
// as_message() dereference the box without testing it.
template <typename T>
T* checked(T* p, const char* what) {
  if (p == nullptr) throw Tm_exception(std::string("null ") + what + " given to own");
  return p;
}

}  // namespace

template <typename T>
Tm_box<T>::Tm_box(T* owned) : m_ptr(owned) {}

template <typename T>
Tm_box<T>::Tm_box(const Tm_box& other) : m_ptr(other.m_ptr ? copy_of(*other.m_ptr) : nullptr) {}

template <typename T>
Tm_box<T>& Tm_box<T>::operator=(const Tm_box& other) {
  // The copy is made before m_ptr changes, so a throwing clone leaves this box as it was. After
  // the swap the old object is deleted with the temporary.
  if (this != &other) {
    Tm_box copy(other);
    std::swap(m_ptr, copy.m_ptr);
  }
  return *this;
}

template <typename T>
Tm_box<T>& Tm_box<T>::operator=(Tm_box&& other) noexcept {
  // Nothing is deleted here: the old object moves into other and dies with it. Assigning a box to
  // itself changes nothing.
  std::swap(m_ptr, other.m_ptr);
  return *this;
}

template <typename T>
Tm_box<T>::~Tm_box() {
  delete m_ptr;
}

// The members are defined in this source file, so each box type that other files link against has
// to be instantiated here.
template class Tm_box<Tm_struct>;
template class Tm_box<Tm_array>;
template class Tm_box<Message>;

Tm_value::Tm_value(const Tm_struct& v) : m_data(Tm_box<Tm_struct>(v.clone())) {}
Tm_value::Tm_value(const Tm_array& v) : m_data(Tm_box<Tm_array>(v.clone())) {}
Tm_value::Tm_value(const Message& v) : m_data(Tm_box<Message>(new Message(v))) {}

// Takes ownership without the deep copy the reference constructors make. The pointer must come
// from new, since the box deletes it.
Tm_value Tm_value::own(Tm_struct* v) {
  Tm_value r;
  r.m_data = Tm_box<Tm_struct>(checked(v, "struct"));
  return r;
}

Tm_value Tm_value::own(Tm_array* v) {
  Tm_value r;
  r.m_data = Tm_box<Tm_array>(checked(v, "array"));
  return r;
}

Tm_value Tm_value::own(Message* v) {
  Tm_value r;
  r.m_data = Tm_box<Message>(checked(v, "message"));
  return r;
}

// The type must match exactly and no number is converted: a value holding an int8 throws when it
// is read as int32, even though it would fit. The requested code only serves the exception.
template <typename T>
const T& Tm_value::get(Tm_value_type requested) const {
  const T* p = std::get_if<T>(&m_data);
  if (p == nullptr) throw Tm_type_mismatch_exception(type(), requested);
  return *p;
}

int8_t Tm_value::as_int8() const { return get<int8_t>(TMV_INT8); }
uint8_t Tm_value::as_uint8() const { return get<uint8_t>(TMV_UINT8); }
int16_t Tm_value::as_int16() const { return get<int16_t>(TMV_INT16); }
uint16_t Tm_value::as_uint16() const { return get<uint16_t>(TMV_UINT16); }
int32_t Tm_value::as_int32() const { return get<int32_t>(TMV_INT32); }
uint32_t Tm_value::as_uint32() const { return get<uint32_t>(TMV_UINT32); }
int64_t Tm_value::as_int64() const { return get<int64_t>(TMV_INT64); }
uint64_t Tm_value::as_uint64() const { return get<uint64_t>(TMV_UINT64); }
double Tm_value::as_double() const { return get<double>(TMV_DOUBLE); }
bool Tm_value::as_bool() const { return get<bool>(TMV_BOOL); }
const std::string& Tm_value::as_string() const { return get<std::string>(TMV_STRING); }
const Tm_struct& Tm_value::as_struct() const { return *get<Tm_box<Tm_struct>>(TMV_STRUCT); }
// The box from get() is const but the object it points to is not, so callers can edit the struct
// in place.
Tm_struct& Tm_value::as_struct() { return *get<Tm_box<Tm_struct>>(TMV_STRUCT); }
const Tm_array& Tm_value::as_array() const { return *get<Tm_box<Tm_array>>(TMV_ARRAY); }
Tm_array& Tm_value::as_array() { return *get<Tm_box<Tm_array>>(TMV_ARRAY); }
const Tm_date& Tm_value::as_date() const { return get<Tm_date>(TMV_DATE); }
const Tm_binary& Tm_value::as_binary() const { return get<Tm_binary>(TMV_BINARY); }
const Tm_file& Tm_value::as_file() const { return get<Tm_file>(TMV_FILE); }
const Message& Tm_value::as_message() const { return *get<Tm_box<Message>>(TMV_MESSAGE); }
Message& Tm_value::as_message() { return *get<Tm_box<Message>>(TMV_MESSAGE); }

// Calls the one visit method that matches the stored type. Boxed objects are passed by reference,
// not copied. Each new type code needs a case here, or its values would be skipped silently.
void Tm_value::accept(Tm_visitor& visitor) const {
  switch (type()) {
    case TMV_INT8:
      return visitor.visit_int8(as_int8());
    case TMV_UINT8:
      return visitor.visit_uint8(as_uint8());
    case TMV_INT16:
      return visitor.visit_int16(as_int16());
    case TMV_UINT16:
      return visitor.visit_uint16(as_uint16());
    case TMV_INT32:
      return visitor.visit_int32(as_int32());
    case TMV_UINT32:
      return visitor.visit_uint32(as_uint32());
    case TMV_INT64:
      return visitor.visit_int64(as_int64());
    case TMV_UINT64:
      return visitor.visit_uint64(as_uint64());
    case TMV_DOUBLE:
      return visitor.visit_double(as_double());
    case TMV_BOOL:
      return visitor.visit_bool(as_bool());
    case TMV_STRING:
      return visitor.visit_string(as_string());
    case TMV_STRUCT:
      return visitor.visit_struct(as_struct());
    case TMV_ARRAY:
      return visitor.visit_array(as_array());
    case TMV_DATE:
      return visitor.visit_date(as_date());
    case TMV_BINARY:
      return visitor.visit_binary(as_binary());
    case TMV_FILE:
      return visitor.visit_file(as_file());
    case TMV_MESSAGE:
      return visitor.visit_message(as_message());
  }
}

bool operator==(const Tm_value& a, const Tm_value& b) {
  // Equal numbers of different types are not equal: int32 5 differs from int64 5. The check also
  // makes the std::get on b below certain to succeed.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case TMV_DOUBLE: {
      // Compares bits, not numbers: a NaN equals a NaN with the same bits, and 0.0 differs from
      // -0.0.
      double x = a.as_double(), y = b.as_double();
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case TMV_STRUCT:
      return a.as_struct().equals(b.as_struct());
    case TMV_ARRAY:
      return a.as_array().equals(b.as_array());
    case TMV_MESSAGE:
      return a.as_message() == b.as_message();
    default:
      return std::visit(
          [&b](const auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            // The lambda is compiled for each alternative, so this branch keeps the boxes out of
            // the == below.
            if constexpr (is_box<T>::value) {
              return false;  // handled above
            } else {
              return x == std::get<T>(b.m_data);
            }
          },
          a.m_data);
  }
}

}  // namespace lynrpc
