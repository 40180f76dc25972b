/*
 * Lets members be added by an index into a list of names. clear loads the list, and each indexed
 * add_member turns its index into a name through get_name and stores by that name, so members keep
 * the order of the calls and not of the list.
 */
#include "lynrpc/TmPrenamedStruct.h"

#include "lynrpc/TmExceptions.h"

namespace lynrpc {

// Overrides the base clone so that the name list is copied too.
Tm_struct* Tm_prenamed_struct::clone() const { return new Tm_prenamed_struct(*this); }

// The list ends at a null pointer. A null list leaves no names, and an indexed add_member then
// throws.
void Tm_prenamed_struct::clear(const char* const* names) {
  Tm_struct::clear();
  m_names.clear();
  for (const char* const* n = names; n != nullptr && *n != nullptr; ++n) m_names.emplace_back(*n);
}

const std::string& Tm_prenamed_struct::get_name(int index) const {
  if (index < 0 || index >= get_name_count()) throw Tm_out_of_range_exception(index, 0, get_name_count() - 1);
  return m_names[static_cast<std::size_t>(index)];
}

void Tm_prenamed_struct::add_member(int index, bool value) { Tm_struct::add_member(get_name(index), value); }
void Tm_prenamed_struct::add_member(int index, uint8_t value) {
  Tm_struct::add_member(get_name(index), value);
}
void Tm_prenamed_struct::add_member(int index, uint16_t value) {
  Tm_struct::add_member(get_name(index), value);
}
void Tm_prenamed_struct::add_member(int index, const std::string& value) {
  Tm_struct::add_member(get_name(index), value);
}
void Tm_prenamed_struct::add_member(int index, const char* value) {
  Tm_struct::add_member(get_name(index), value);
}

}  // namespace lynrpc
