#pragma once
// Tm_struct: named members in insertion order; names are unique (adding an existing name replaces its value
// in place). Not thread-safe; owned by whoever holds it (a message, an array or the caller).
#include <cstdint>
#include <string>
#include <vector>

#include "lynrpc/TmTypes.h"
#include "lynrpc/TmValue.h"

namespace lynrpc {

namespace wire {
class BodyDecoder;
}

class Tm_array;
class Message;

struct Tm_struct_member {
  std::string name;
  Tm_value value;
};

class Tm_struct {
 public:
  Tm_struct() = default;
  Tm_struct(const Tm_struct&) = default;
  Tm_struct& operator=(const Tm_struct&) = default;
  Tm_struct(Tm_struct&&) = default;
  Tm_struct& operator=(Tm_struct&&) = default;
  virtual ~Tm_struct();
  virtual Tm_struct* clone() const;
  // Same members, names and values, in the same order.
  bool equals(const Tm_struct& other) const;

  void clear() { m_members.clear(); }

  void add_member(const std::string& name, int8_t value);
  void add_member(const std::string& name, uint8_t value);
  void add_member(const std::string& name, int16_t value);
  void add_member(const std::string& name, uint16_t value);
  void add_member(const std::string& name, int32_t value);
  void add_member(const std::string& name, uint32_t value);
  void add_member(const std::string& name, int64_t value);
  void add_member(const std::string& name, uint64_t value);
  void add_member(const std::string& name, double value);
  void add_member(const std::string& name, bool value);
  void add_member(const std::string& name, const std::string& value);
  void add_member(const std::string& name, const char* value);
  void add_member(const std::string& name, const Tm_struct& value);
  void add_member(const std::string& name, const Tm_array& value);
  void add_member(const std::string& name, const Tm_date& value);
  void add_member(const std::string& name, const Tm_binary& value);
  void add_member(const std::string& name, const Tm_file& value);
  void add_member(const std::string& name, const Message& value);
  void add_member(const std::string& name, Tm_value value);
  // Takes ownership (also on failure).
  void add_member_and_own(const std::string& name, Tm_struct* value);
  void add_member_and_own(const std::string& name, Tm_array* value);
  void add_member_and_own(const std::string& name, Message* value);

  // Getters by name: a missing member throws Tm_exception "Tm_struct has no member '<name>'"; one of another
  // type throws Tm_type_mismatch_exception naming it.
  int8_t get_member_int8(const std::string& name) const;
  uint8_t get_member_uint8(const std::string& name) const;
  int16_t get_member_int16(const std::string& name) const;
  uint16_t get_member_uint16(const std::string& name) const;
  int32_t get_member_int32(const std::string& name) const;
  uint32_t get_member_uint32(const std::string& name) const;
  int64_t get_member_int64(const std::string& name) const;
  uint64_t get_member_uint64(const std::string& name) const;
  double get_member_double(const std::string& name) const;
  bool get_member_bool(const std::string& name) const;
  const std::string& get_member_string(const std::string& name) const;
  const Tm_struct& get_member_struct(const std::string& name) const;
  const Tm_array& get_member_array(const std::string& name) const;
  Tm_date get_member_date(const std::string& name) const;
  const Tm_binary& get_member_binary(const std::string& name) const;
  const Tm_file& get_member_file(const std::string& name) const;
  const Message& get_member_message(const std::string& name) const;

  bool has_member(const std::string& name) const { return find(name) != nullptr; }
  // Null when absent.
  const Tm_value* find(const std::string& name) const;
  int get_member_count() const { return static_cast<int>(m_members.size()); }
  // The generic walk: members in order.
  const std::vector<Tm_struct_member>& members() const { return m_members; }

 private:
  friend class wire::BodyDecoder;  // appends without the lookup; it checks uniqueness itself
  const Tm_value& member(const std::string& name, Tm_value_type requested) const;

  std::vector<Tm_struct_member> m_members;
};

}  // namespace lynrpc
