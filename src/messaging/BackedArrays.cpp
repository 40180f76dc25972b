/*
 * Presents a run of uint32 ids as an array of the message library, without storing them in the
 * library's own container. The base class answers counts, types, getters and visits from two
 * virtual calls, Ids() and Count(), which the derived classes implement over a private copy or
 * over the caller's memory. Numeric getters meet in Id(), which checks type and range before it
 * touches the ids. Operations that would change the contents, and getters for text, structures and
 * the like, end in NotSupported.
 */
#include "messaging/BackedArrays.h"

#include <limits>

namespace kel {
namespace configurator {

using lynrpc::Tm_exception;
using lynrpc::Tm_out_of_range_exception;
using lynrpc::Tm_type_mismatch_exception;
using lynrpc::Tm_value_type;

namespace {

// Being noreturn, it lets the getters below that return references or objects consist of this call
// alone, with no return statement to invent.
[[noreturn]] void NotSupported(const char* operation) {
  throw Tm_exception(std::string(operation) + "() is not supported by backed arrays");
}

// The library counts members in int, so a larger size could turn negative or wrong in the cast.
// Sizes up to the int maximum come back unchanged; anything above throws.
int CheckedCount(std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw Tm_exception("too many ids for a backed array: " + std::to_string(size));
  }
  return static_cast<int>(size);
}

}  // namespace

// The element type lives in the base storage, which stays empty.
Tm_backed_array_base::Tm_backed_array_base() : Tm_array(lynrpc::Tm_value_container{lynrpc::TMV_UINT32, {}}) {}

// This holds even for an array compared with itself or with its clone, so equality of ids has to
// be tested through the getters.
bool Tm_backed_array_base::equals(const lynrpc::Tm_array&) const { return false; }

// Feeds the ids to the visitor in list order, converted to the array's element type. With the
// TMV_UINT32 set by the constructor, each id reaches visit_uint32 unchanged.
void Tm_backed_array_base::accept(lynrpc::Tm_visitor& visitor) const {
  const uint32_t* ids = Ids();
  const int count = Count();
  const Tm_value_type type = get_value_type();
  // Checking ahead of the loop reports a bad type even for an empty array, and before the visitor
  // has received anything.
  if (!lynrpc::is_simple_type(type)) {
    throw Tm_exception("invalid use of Tm_backed_array: supports only simple TMV types");
  }
  for (int i = 0; i < count; ++i) {
    const uint32_t id = ids[i];
    switch (type) {
      case lynrpc::TMV_INT8:
        visitor.visit_int8(static_cast<int8_t>(id));
        break;
      case lynrpc::TMV_UINT8:
        visitor.visit_uint8(static_cast<uint8_t>(id));
        break;
      case lynrpc::TMV_INT16:
        visitor.visit_int16(static_cast<int16_t>(id));
        break;
      case lynrpc::TMV_UINT16:
        visitor.visit_uint16(static_cast<uint16_t>(id));
        break;
      case lynrpc::TMV_INT32:
        visitor.visit_int32(static_cast<int32_t>(id));
        break;
      case lynrpc::TMV_UINT32:
        visitor.visit_uint32(id);
        break;
      case lynrpc::TMV_INT64:
        visitor.visit_int64(static_cast<int64_t>(id));
        break;
      case lynrpc::TMV_UINT64:
        visitor.visit_uint64(static_cast<uint64_t>(id));
        break;
      case lynrpc::TMV_DOUBLE:
        visitor.visit_double(static_cast<double>(id));
        break;
      case lynrpc::TMV_BOOL:
        visitor.visit_bool(id != 0);
        break;
      // Catches a type that passes is_simple_type but has no case above.
      default:
        throw Tm_exception("invalid use of Tm_backed_array: supports only simple TMV types");
    }
  }
}

void Tm_backed_array_base::clear() { NotSupported("clear"); }

// An added value would land in the base storage, which Count() and Ids() do not look at, so even
// the matching uint32 overload refuses.
void Tm_backed_array_base::add_member(int8_t) { NotSupported("add_member"); }
void Tm_backed_array_base::add_member(uint8_t) { NotSupported("add_member"); }
void Tm_backed_array_base::add_member(int16_t) { NotSupported("add_member"); }
void Tm_backed_array_base::add_member(uint16_t) { NotSupported("add_member"); }
void Tm_backed_array_base::add_member(int32_t) { NotSupported("add_member"); }
void Tm_backed_array_base::add_member(uint32_t) { NotSupported("add_member"); }
void Tm_backed_array_base::add_member(int64_t) { NotSupported("add_member"); }
void Tm_backed_array_base::add_member(uint64_t) { NotSupported("add_member"); }
void Tm_backed_array_base::add_member(double) { NotSupported("add_member"); }
void Tm_backed_array_base::add_member(bool) { NotSupported("add_member"); }
void Tm_backed_array_base::add_member(const std::string&) { NotSupported("add_member"); }
void Tm_backed_array_base::add_member(const lynrpc::Tm_struct&) { NotSupported("add_member"); }
void Tm_backed_array_base::add_member(const lynrpc::Tm_array&) { NotSupported("add_member"); }
void Tm_backed_array_base::add_member(const lynrpc::Tm_date&) { NotSupported("add_member"); }
void Tm_backed_array_base::add_member(const lynrpc::Tm_binary&) { NotSupported("add_member"); }
void Tm_backed_array_base::add_member(const lynrpc::Tm_file&) { NotSupported("add_member"); }

// The library's contract: ownership passes even when adding fails.
void Tm_backed_array_base::add_member_and_own(lynrpc::Tm_struct* value) {
  // The delete has to precede NotSupported, which does not return; the other way round the value
  // would leak. Deleting null does nothing.
  delete value;
  NotSupported("add_member_and_own");
}
void Tm_backed_array_base::add_member_and_own(lynrpc::Tm_array* value) {
  delete value;
  NotSupported("add_member_and_own");
}
void Tm_backed_array_base::add_member_and_own(lynrpc::Message* value) {
  delete value;
  NotSupported("add_member_and_own");
}

int Tm_backed_array_base::get_member_count() const { return Count(); }

// The answer is the same at each position, yet the index is still checked, so an empty array
// throws for any index.
Tm_value_type Tm_backed_array_base::get_member_value_type(int index) const {
  if (index < 0 || index >= Count()) throw Tm_out_of_range_exception(index, 0, Count() - 1);
  return get_value_type();
}

// No conversion between number types takes place: a wrong type throws even when the index is wrong
// too. With 3 ids, index 3 throws with the bounds 0 and 2.
uint32_t Tm_backed_array_base::Id(int index, Tm_value_type requested) const {
  if (requested != get_value_type()) throw Tm_type_mismatch_exception(get_value_type(), requested);
  if (index < 0 || index >= Count()) throw Tm_out_of_range_exception(index, 0, Count() - 1);
  return Ids()[index];
}

// Only the uint32 getter gets past the type check.
int8_t Tm_backed_array_base::get_member_int8(int index) const {
  return static_cast<int8_t>(Id(index, lynrpc::TMV_INT8));
}
uint8_t Tm_backed_array_base::get_member_uint8(int index) const {
  return static_cast<uint8_t>(Id(index, lynrpc::TMV_UINT8));
}
int16_t Tm_backed_array_base::get_member_int16(int index) const {
  return static_cast<int16_t>(Id(index, lynrpc::TMV_INT16));
}
uint16_t Tm_backed_array_base::get_member_uint16(int index) const {
  return static_cast<uint16_t>(Id(index, lynrpc::TMV_UINT16));
}
int32_t Tm_backed_array_base::get_member_int32(int index) const {
  return static_cast<int32_t>(Id(index, lynrpc::TMV_INT32));
}
uint32_t Tm_backed_array_base::get_member_uint32(int index) const { return Id(index, lynrpc::TMV_UINT32); }
int64_t Tm_backed_array_base::get_member_int64(int index) const {
  return static_cast<int64_t>(Id(index, lynrpc::TMV_INT64));
}
uint64_t Tm_backed_array_base::get_member_uint64(int index) const {
  return static_cast<uint64_t>(Id(index, lynrpc::TMV_UINT64));
}
double Tm_backed_array_base::get_member_double(int index) const {
  return static_cast<double>(Id(index, lynrpc::TMV_DOUBLE));
}
bool Tm_backed_array_base::get_member_bool(int index) const { return Id(index, lynrpc::TMV_BOOL) != 0; }

// These getters throw before looking at the index, so a bad index is also reported as unsupported.
std::string Tm_backed_array_base::get_member_string(int) const { NotSupported("get_member_string"); }
const lynrpc::Tm_array& Tm_backed_array_base::get_member_array(int) const {
  NotSupported("get_member_array");
}
const lynrpc::Tm_struct& Tm_backed_array_base::get_member_struct(int) const {
  NotSupported("get_member_struct");
}
lynrpc::Tm_date Tm_backed_array_base::get_member_date(int) const { NotSupported("get_member_date"); }
const lynrpc::Tm_binary& Tm_backed_array_base::get_member_binary(int) const {
  NotSupported("get_member_binary");
}
const lynrpc::Tm_file& Tm_backed_array_base::get_member_file(int) const { NotSupported("get_member_file"); }
const lynrpc::Message& Tm_backed_array_base::get_member_message(int) const {
  NotSupported("get_member_message");
}

// Called for its exception alone; it is what makes the cast to int in Count() lossless.
Tm_copy_backed_array::Tm_copy_backed_array(const std::vector<uint32_t>& ids) : m_ids(ids) {
  CheckedCount(m_ids.size());
}

// A null start or a count of zero or less gives an empty array instead of an error. The test also
// keeps start + count from forming a backward range.
Tm_copy_backed_array::Tm_copy_backed_array(const uint32_t* start, int count)
    : m_ids(start != nullptr && count > 0 ? std::vector<uint32_t>(start, start + count)
                                          : std::vector<uint32_t>()) {}

lynrpc::Tm_array* Tm_copy_backed_array::clone() const { return new Tm_copy_backed_array(*this); }

// A null start forces the count to 0, so the range check in Id() stops any read through the
// pointer.
Tm_backed_array::Tm_backed_array(const uint32_t* start, int count)
    : m_start(start), m_count(start != nullptr && count > 0 ? count : 0) {}

// Pointer and count are taken once. Ids appended to the vector later are not seen, and growth that
// moves its buffer leaves m_start dangling.
Tm_backed_array::Tm_backed_array(const std::vector<uint32_t>& ids)
    : m_start(ids.data()), m_count(CheckedCount(ids.size())) {}

// Copies the pointer and the count, not the ids.
lynrpc::Tm_array* Tm_backed_array::clone() const { return new Tm_backed_array(*this); }

void Tm_backed_array::reserve(int) { NotSupported("reserve"); }

}  // namespace configurator
}  // namespace kel
