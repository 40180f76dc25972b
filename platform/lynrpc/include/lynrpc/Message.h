#pragma once
// Message: a request, reply or notification. It has a message type, a request name and members, each in a
// numbered group; members keep their insertion order across groups, and a (group, name) pair is unique
// (adding it again replaces the value in place). The message owns every value in it. Copies are deep.
// Not thread-safe: one thread at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "lynrpc/TmArray.h"
#include "lynrpc/TmStruct.h"
#include "lynrpc/TmTypes.h"
#include "lynrpc/TmValue.h"

namespace lynrpc {

namespace wire {
class BodyDecoder;
}

struct Tm_member {
  uint32_t group;
  std::string name;
  Tm_value value;
};

class Message {
 public:
  Message() = default;
  Message(const Message&) = default;
  Message& operator=(const Message&) = default;
  Message(Message&&) noexcept = default;
  Message& operator=(Message&&) noexcept = default;
  ~Message() = default;

  // Removes the members of one group.
  void clear(uint32_t group);
  // Removes every member; type and request name stay.
  void clear_all() { m_members.clear(); }

  void set_msg_type(int32_t type) { m_msgType = type; }
  int32_t get_msg_type() const { return m_msgType; }
  void set_request_name(const std::string& name) { m_requestName = name; }
  const std::string& get_request_name() const { return m_requestName; }

  void add_member(uint32_t group, const std::string& name, int8_t value);
  void add_member(uint32_t group, const std::string& name, uint8_t value);
  void add_member(uint32_t group, const std::string& name, int16_t value);
  void add_member(uint32_t group, const std::string& name, uint16_t value);
  void add_member(uint32_t group, const std::string& name, int32_t value);
  void add_member(uint32_t group, const std::string& name, uint32_t value);
  void add_member(uint32_t group, const std::string& name, int64_t value);
  void add_member(uint32_t group, const std::string& name, uint64_t value);
  void add_member(uint32_t group, const std::string& name, double value);
  void add_member(uint32_t group, const std::string& name, bool value);
  void add_member(uint32_t group, const std::string& name, const std::string& value);
  void add_member(uint32_t group, const std::string& name, const char* value);
  void add_member(uint32_t group, const std::string& name, const Tm_array& value);   // copies (clone)
  void add_member(uint32_t group, const std::string& name, const Tm_struct& value);  // copies (clone)
  void add_member(uint32_t group, const std::string& name, const Tm_date& value);
  void add_member(uint32_t group, const std::string& name, const Tm_binary& value);
  void add_member(uint32_t group, const std::string& name, const Tm_file& value);
  void add_member(uint32_t group, const std::string& name, const Message& value);
  void add_member(uint32_t group, const std::string& name, Tm_value value);
  // The message takes ownership (also when this throws); a null pointer throws Tm_exception.
  void add_member_and_own(uint32_t group, const std::string& name, Tm_array* value);
  void add_member_and_own(uint32_t group, const std::string& name, Tm_struct* value);
  void add_member_and_own(uint32_t group, const std::string& name, Message* value);

  // Getters by group and name. A missing member throws Tm_exception
  // "Message has no member '<name>' in group <group>"; a member of another type throws
  // Tm_type_mismatch_exception(its type, requested) with the text
  // "Message member '<name>' in group <group> is <type>, not <requested>".
  int8_t get_member_int8(uint32_t group, const std::string& name) const;
  uint8_t get_member_uint8(uint32_t group, const std::string& name) const;
  int16_t get_member_int16(uint32_t group, const std::string& name) const;
  uint16_t get_member_uint16(uint32_t group, const std::string& name) const;
  int32_t get_member_int32(uint32_t group, const std::string& name) const;
  uint32_t get_member_uint32(uint32_t group, const std::string& name) const;
  int64_t get_member_int64(uint32_t group, const std::string& name) const;
  uint64_t get_member_uint64(uint32_t group, const std::string& name) const;
  double get_member_double(uint32_t group, const std::string& name) const;
  bool get_member_bool(uint32_t group, const std::string& name) const;
  const std::string& get_member_string(uint32_t group, const std::string& name) const;
  const Tm_array& get_member_array(uint32_t group, const std::string& name) const;
  const Tm_struct& get_member_struct(uint32_t group, const std::string& name) const;
  Tm_date get_member_date(uint32_t group, const std::string& name) const;
  const Tm_binary& get_member_binary(uint32_t group, const std::string& name) const;
  const Tm_file& get_member_file(uint32_t group, const std::string& name) const;
  const Message& get_member_message(uint32_t group, const std::string& name) const;

  bool has_member(uint32_t group, const std::string& name) const { return find(group, name) != nullptr; }
  // Null when absent.
  const Tm_value* find(uint32_t group, const std::string& name) const;

  // The generic walk: every member of every group, in insertion order.
  const std::vector<Tm_member>& members() const { return m_members; }

  // Same type, request name and members (group, name, value) in the same order.
  friend bool operator==(const Message& a, const Message& b);
  friend bool operator!=(const Message& a, const Message& b) { return !(a == b); }

 private:
  friend class wire::BodyDecoder;  // appends without the lookup; it checks uniqueness itself
  const Tm_value& member(uint32_t group, const std::string& name, Tm_value_type requested) const;
  void put(uint32_t group, const std::string& name, Tm_value value);

  int32_t m_msgType = 0;
  std::string m_requestName;
  std::vector<Tm_member> m_members;
};

}  // namespace lynrpc
