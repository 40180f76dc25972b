#pragma once
// Tm_prenamed_struct: a struct whose member names come from a table fixed by clear(); members are added by
// their index in the table and read by name like any struct. On the wire it is an ordinary struct.
#include <cstdint>
#include <string>
#include <vector>

#include "lynrpc/TmStruct.h"

namespace lynrpc {

class Tm_prenamed_struct : public Tm_struct {
 public:
  Tm_prenamed_struct() = default;
  Tm_struct* clone() const override;

  // Drops every member and takes the names (copied) from a table ending with a null entry; null = no names.
  void clear(const char* const* names);
  using Tm_struct::clear;

  // Adds the member named by table entry `index`; an index outside the table throws
  // Tm_out_of_range_exception(index, 0, names - 1).
  void add_member(int index, bool value);
  void add_member(int index, uint8_t value);
  void add_member(int index, uint16_t value);
  void add_member(int index, const std::string& value);
  void add_member(int index, const char* value);
  using Tm_struct::add_member;

  int get_name_count() const { return static_cast<int>(m_names.size()); }
  const std::string& get_name(int index) const;

 private:
  std::vector<std::string> m_names;
};

}  // namespace lynrpc
