/*
 * Builds and reads the plain value tree that stands for a message. A value's type says which field
 * holds its content: s, b, u, i, d or items. The factories set both together, and the typed
 * readers check type first, so a member of an unexpected type reads like a missing one. Structures
 * keep names and items as parallel lists, which add extends in step.
 */
#include "vantor_sim/SimMessage.h"

namespace vantor_sim {

SimValue SimValue::text(std::string v) {
  SimValue r;
  r.type = VType::Text;
  r.s = std::move(v);
  return r;
}

SimValue SimValue::boolean(bool v) {
  SimValue r;
  r.type = VType::Bool;
  r.b = v;
  return r;
}

namespace {
// Every unsigned width is stored in the 64-bit u; only type remembers the width, so readers can
// accept them all through isUnsigned.
SimValue unsignedOf(VType t, uint64_t v) {
  SimValue r;
  r.type = t;
  r.u = v;
  return r;
}
}  // namespace

SimValue SimValue::u8(uint8_t v) { return unsignedOf(VType::UInt8, v); }
SimValue SimValue::u16(uint16_t v) { return unsignedOf(VType::UInt16, v); }
SimValue SimValue::u32(uint32_t v) { return unsignedOf(VType::UInt32, v); }
SimValue SimValue::u64(uint64_t v) { return unsignedOf(VType::UInt64, v); }

SimValue SimValue::i64(int64_t v) {
  SimValue r;
  r.type = VType::Int64;
  r.i = v;
  return r;
}

SimValue SimValue::real(double v) {
  SimValue r;
  r.type = VType::Double;
  r.d = v;
  return r;
}

// The element type is kept apart from the items, so an empty array still has one.
SimValue SimValue::array(VType elementType, std::vector<SimValue> items) {
  SimValue r;
  r.type = VType::Array;
  r.elementType = elementType;
  r.items = std::move(items);
  return r;
}

SimValue SimValue::texts(const std::vector<std::string>& v) {
  SimValue r = array(VType::Text);
  for (const auto& s : v) r.items.push_back(text(s));
  return r;
}

SimValue SimValue::u32s(const std::vector<uint32_t>& v) {
  SimValue r = array(VType::UInt32);
  for (uint32_t x : v) r.items.push_back(u32(x));
  return r;
}

SimValue SimValue::u16s(const std::vector<uint16_t>& v) {
  SimValue r = array(VType::UInt16);
  for (uint16_t x : v) r.items.push_back(u16(x));
  return r;
}

SimValue SimValue::structure() {
  SimValue r;
  r.type = VType::Struct;
  return r;
}

SimValue& SimValue::add(std::string name, SimValue v) {
  names.push_back(std::move(name));
  items.push_back(std::move(v));
  return *this;
}

// Returns the first match, or null. The double bound keeps the index valid if names and items
// differ in length. The pointer leads into items, so a later add may invalidate it.
const SimValue* SimValue::field(const std::string& name) const {
  for (std::size_t k = 0; k < names.size() && k < items.size(); ++k) {
    if (names[k] == name) return &items[k];
  }
  return nullptr;
}

bool SimValue::isUnsigned() const {
  return type == VType::UInt8 || type == VType::UInt16 || type == VType::UInt32 || type == VType::UInt64;
}

bool SimValue::isSigned() const {
  return type == VType::Int8 || type == VType::Int16 || type == VType::Int32 || type == VType::Int64;
}

// Adds to group 1, the group that find searches. A repeated name is stored too, but find returns
// the first.
SimMessage& SimMessage::add(std::string name, SimValue v) {
  members.push_back(SimMember{1, std::move(name), std::move(v)});
  return *this;
}

const SimValue* SimMessage::find(const std::string& name) const {
  for (const auto& m : members) {
    if (m.group == 1 && m.name == name) return &m.value;
  }
  return nullptr;
}

std::string SimMessage::text(const std::string& name) const {
  const SimValue* v = find(name);
  return v && v->type == VType::Text ? v->s : std::string();
}

// Takes integers of each width: an Int32 of 7 gives 7, while an Int32 of -1 or a text gives the
// fallback.
uint64_t SimMessage::unsignedValue(const std::string& name, uint64_t fallback) const {
  const SimValue* v = find(name);
  if (!v) return fallback;
  if (v->isUnsigned()) return v->u;
  if (v->isSigned() && v->i >= 0) return static_cast<uint64_t>(v->i);
  return fallback;
}

// Skips elements that are not unsigned or exceed UINT32_MAX, so the result can be shorter than the
// array and positions can shift: 1, "x", 3 gives 1, 3.
std::vector<uint32_t> SimMessage::u32List(const std::string& name) const {
  std::vector<uint32_t> out;
  const SimValue* v = find(name);
  if (!v || v->type != VType::Array) return out;
  for (const auto& e : v->items) {
    if (e.isUnsigned() && e.u <= UINT32_MAX) out.push_back(static_cast<uint32_t>(e.u));
  }
  return out;
}

std::vector<std::string> SimMessage::textList(const std::string& name) const {
  std::vector<std::string> out;
  const SimValue* v = find(name);
  if (!v || v->type != VType::Array) return out;
  for (const auto& e : v->items) {
    if (e.type == VType::Text) out.push_back(e.s);
  }
  return out;
}

}  // namespace vantor_sim
