/*
 * Converts messages between the lynrpc library's types and the simulator's own SimMessage and
 * SimValue, in both directions. Incoming values are walked with a visitor that collects them as
 * SimValues; outgoing ones are rebuilt by a switch on their type. Structs and arrays recurse
 * through the same functions, so nesting is kept at each level. Kinds that SimValue does not model
 * arrive as Other, and trying to send one throws.
 */
#include "MessageConvert.h"

#include <lynrpc/TmArray.h>
#include <lynrpc/TmExceptions.h>
#include <lynrpc/TmStruct.h>
#include <lynrpc/TmVisitor.h>

#include <memory>

namespace vantor_sim {
namespace {

// Signed integers of each width share the field i and unsigned ones the field u; toValue reads the
// same field back according to the type.
SimValue signedOf(VType t, int64_t v) {
  SimValue r;
  r.type = t;
  r.i = v;
  return r;
}

SimValue unsignedOf(VType t, uint64_t v) {
  SimValue r;
  r.type = t;
  r.u = v;
  return r;
}

// Marks a value whose content is not kept. It can be received, but codeOf, addElement and toValue
// throw on it.
SimValue other() {
  SimValue r;
  r.type = VType::Other;
  return r;
}

// Declared early because Collector calls both for nested values, while they in turn use Collector.
SimValue fromStruct(const lynrpc::Tm_struct& st);
SimValue fromArray(const lynrpc::Tm_array& a);

// Collects what a value or an array hands to it.
class Collector : public lynrpc::Tm_visitor {
 public:
  // Filled in visiting order: one entry for a single value, one per element for an array.
  std::vector<SimValue> values;
  void visit_int8(int8_t v) override { values.push_back(signedOf(VType::Int8, v)); }
  void visit_uint8(uint8_t v) override { values.push_back(unsignedOf(VType::UInt8, v)); }
  void visit_int16(int16_t v) override { values.push_back(signedOf(VType::Int16, v)); }
  void visit_uint16(uint16_t v) override { values.push_back(unsignedOf(VType::UInt16, v)); }
  void visit_int32(int32_t v) override { values.push_back(signedOf(VType::Int32, v)); }
  void visit_uint32(uint32_t v) override { values.push_back(unsignedOf(VType::UInt32, v)); }
  void visit_int64(int64_t v) override { values.push_back(signedOf(VType::Int64, v)); }
  void visit_uint64(uint64_t v) override { values.push_back(unsignedOf(VType::UInt64, v)); }
  void visit_double(double v) override { values.push_back(SimValue::real(v)); }
  void visit_bool(bool v) override { values.push_back(SimValue::boolean(v)); }
  void visit_string(const std::string& v) override { values.push_back(SimValue::text(v)); }
  void visit_struct(const lynrpc::Tm_struct& v) override { values.push_back(fromStruct(v)); }
  void visit_array(const lynrpc::Tm_array& v) override { values.push_back(fromArray(v)); }
  void visit_date(const lynrpc::Tm_date&) override { values.push_back(other()); }
  void visit_binary(const lynrpc::Tm_binary&) override { values.push_back(other()); }
  void visit_file(const lynrpc::Tm_file&) override { values.push_back(other()); }
  void visit_message(const lynrpc::Message&) override { values.push_back(other()); }
};

// A value that hands nothing to the visitor becomes Other.
SimValue fromValue(const lynrpc::Tm_value& v) {
  Collector c;
  v.accept(c);
  return c.values.empty() ? other() : std::move(c.values.front());
}

SimValue fromStruct(const lynrpc::Tm_struct& st) {
  SimValue r = SimValue::structure();
  for (const auto& m : st.members()) r.add(m.name, fromValue(m.value));
  return r;
}

// The cast relies on VType giving the simple types the same numbers as lynrpc does; codeOf relies
// on it in the other direction. Changing either enumeration's numbering would silently mix up
// types.
VType vtypeOf(lynrpc::Tm_value_type t) {
  if (lynrpc::is_simple_type(t)) return static_cast<VType>(t);
  switch (t) {
    case lynrpc::TMV_STRING:
      return VType::Text;
    case lynrpc::TMV_STRUCT:
      return VType::Struct;
    case lynrpc::TMV_ARRAY:
      return VType::Array;
    default:
      return VType::Other;
  }
}

// The element type is taken from the array itself rather than from its elements, so an empty array
// keeps its type.
SimValue fromArray(const lynrpc::Tm_array& a) {
  Collector c;
  a.accept(c);
  return SimValue::array(vtypeOf(a.get_value_type()), std::move(c.values));
}

[[noreturn]] void unknownType() {
  throw lynrpc::Tm_exception("vantor-sim cannot send a value of an unknown type");
}

// Reverse of vtypeOf. Other has no code to send, so even an empty array whose element type is
// Other throws.
lynrpc::Tm_value_type codeOf(VType t) {
  switch (t) {
    case VType::Text:
      return lynrpc::TMV_STRING;
    case VType::Struct:
      return lynrpc::TMV_STRUCT;
    case VType::Array:
      return lynrpc::TMV_ARRAY;
    case VType::Other:
      unknownType();
    default:
      return static_cast<lynrpc::Tm_value_type>(t);
  }
}

lynrpc::Tm_value toValue(const SimValue& v);

// Members are paired by index, and the loop stops at the shorter of the two lists: three items
// with two names send two members.
lynrpc::Tm_value toStruct(const SimValue& v) {
  auto st = std::make_unique<lynrpc::Tm_struct>();
  for (std::size_t k = 0; k < v.items.size() && k < v.names.size(); ++k) {
    st->add_member(v.names[k], toValue(v.items[k]));
  }
  // The unique_ptr frees the struct if converting a member throws; only the finished struct is
  // released to the Tm_value, which takes ownership.
  return lynrpc::Tm_value::own(st.release());
}

// Converts the element, then unwraps it with the accessor for its type so that the matching
// add_member overload is chosen. The choice follows the element's own type, while toArray created
// the array from elementType, so the two should agree.
void addElement(lynrpc::Tm_array& a, const SimValue& e) {
  lynrpc::Tm_value ev = toValue(e);
  switch (e.type) {
    case VType::Int8:
      return a.add_member(ev.as_int8());
    case VType::UInt8:
      return a.add_member(ev.as_uint8());
    case VType::Int16:
      return a.add_member(ev.as_int16());
    case VType::UInt16:
      return a.add_member(ev.as_uint16());
    case VType::Int32:
      return a.add_member(ev.as_int32());
    case VType::UInt32:
      return a.add_member(ev.as_uint32());
    case VType::Int64:
      return a.add_member(ev.as_int64());
    case VType::UInt64:
      return a.add_member(ev.as_uint64());
    case VType::Double:
      return a.add_member(ev.as_double());
    case VType::Bool:
      return a.add_member(ev.as_bool());
    case VType::Text:
      return a.add_member(ev.as_string());
    case VType::Struct:
      return a.add_member(ev.as_struct());
    case VType::Array:
      return a.add_member(ev.as_array());
    case VType::Other:
      unknownType();
  }
}

lynrpc::Tm_value toArray(const SimValue& v) {
  auto a = std::make_unique<lynrpc::Tm_array>(codeOf(v.elementType));
  a->reserve(static_cast<int>(v.items.size()));
  for (const auto& e : v.items) addElement(*a, e);
  return lynrpc::Tm_value::own(a.release());
}

// Integers are narrowed to the width their type names without a range check: a UInt8 holding 300
// goes out as 44.
lynrpc::Tm_value toValue(const SimValue& v) {
  switch (v.type) {
    case VType::Int8:
      return lynrpc::Tm_value(static_cast<int8_t>(v.i));
    case VType::UInt8:
      return lynrpc::Tm_value(static_cast<uint8_t>(v.u));
    case VType::Int16:
      return lynrpc::Tm_value(static_cast<int16_t>(v.i));
    case VType::UInt16:
      return lynrpc::Tm_value(static_cast<uint16_t>(v.u));
    case VType::Int32:
      return lynrpc::Tm_value(static_cast<int32_t>(v.i));
    case VType::UInt32:
      return lynrpc::Tm_value(static_cast<uint32_t>(v.u));
    case VType::Int64:
      return lynrpc::Tm_value(static_cast<int64_t>(v.i));
    case VType::UInt64:
      return lynrpc::Tm_value(static_cast<uint64_t>(v.u));
    case VType::Double:
      return lynrpc::Tm_value(v.d);
    case VType::Bool:
      return lynrpc::Tm_value(v.b);
    case VType::Text:
      return lynrpc::Tm_value(v.s);
    case VType::Struct:
      return toStruct(v);
    case VType::Array:
      return toArray(v);
    case VType::Other:
      break;
  }
  // Reached for Other, and also for a type number outside the enumeration, so the function never
  // ends without a value.
  unknownType();
}

}  // namespace

// Keeps the order of the members and the group each belongs to.
SimMessage fromMessage(const lynrpc::Message& m) {
  SimMessage out;
  out.request = m.get_request_name();
  out.msgType = static_cast<uint32_t>(m.get_msg_type());
  for (const auto& member : m.members()) {
    out.members.push_back(SimMember{member.group, member.name, fromValue(member.value)});
  }
  return out;
}

lynrpc::Message toMessage(const SimMessage& m) {
  lynrpc::Message out;
  out.set_request_name(m.request);
  // Undoes the cast in fromMessage: a type of -1 is held as 4294967295 in SimMessage and becomes
  // -1 again here.
  out.set_msg_type(static_cast<int32_t>(m.msgType));
  for (const auto& member : m.members) out.add_member(member.group, member.name, toValue(member.value));
  return out;
}

}  // namespace vantor_sim
