#pragma once
// Tm_array: a homogeneous array of values of one element type. Not thread-safe; the owner (usually a Message)
// destroys it. Every operation is virtual so that a derived class can serve elements from storage of its own:
// it passes an empty container with its element type to the protected constructor and overrides the
// operations; the wire encoder reads any array only through get_value_type, get_member_count and accept.
#include <cstdint>
#include <string>
#include <vector>

#include "lynrpc/TmTypes.h"
#include "lynrpc/TmValue.h"

namespace lynrpc {

class Tm_struct;
class Message;
class Tm_visitor;

// Storage of the base class: the element type and the elements in order.
struct Tm_value_container {
  Tm_value_type elementType = TMV_STRING;
  std::vector<Tm_value> values;
};

class Tm_array {
 public:
  // An empty array of text, the kind the plug-in builds with add_member and reserve.
  Tm_array() : Tm_array(TMV_STRING) {}
  explicit Tm_array(Tm_value_type elementType);
  Tm_array(const Tm_array& other) = default;
  Tm_array& operator=(const Tm_array& other) = default;
  Tm_array(Tm_array&& other) = default;
  Tm_array& operator=(Tm_array&& other) = default;

  // The virtual interface, in slot order.
  virtual Tm_array* clone() const;
  virtual ~Tm_array();
  // Same element type and equal elements in order (the other array is read through accept).
  virtual bool equals(const Tm_array& other) const;
  virtual Tm_value_type get_value_type() const;
  // Visits every element in order with the operation of the element type.
  virtual void accept(Tm_visitor& visitor) const;
  virtual void clear();
  virtual void reserve(int count);

  // Adding a value of another type than the element type throws Tm_type_mismatch_exception(element, given).
  virtual void add_member(int8_t value);
  virtual void add_member(uint8_t value);
  virtual void add_member(int16_t value);
  virtual void add_member(uint16_t value);
  virtual void add_member(int32_t value);
  virtual void add_member(uint32_t value);
  virtual void add_member(int64_t value);
  virtual void add_member(uint64_t value);
  virtual void add_member(double value);
  virtual void add_member(bool value);
  virtual void add_member(const std::string& value);
  virtual void add_member(const Tm_struct& value);  // copies
  virtual void add_member(const Tm_array& value);   // copies through clone()
  virtual void add_member(const Tm_date& value);
  virtual void add_member(const Tm_binary& value);
  virtual void add_member(const Tm_file& value);
  // Takes ownership of a struct, array or message element (also on failure).
  virtual void add_member_and_own(Tm_struct* value);
  virtual void add_member_and_own(Tm_array* value);
  virtual void add_member_and_own(Message* value);

  virtual int get_member_count() const;
  // The type of element `index`; Tm_out_of_range_exception(index, 0, count - 1) outside the array.
  virtual Tm_value_type get_member_value_type(int index) const;

  // Typed getters: Tm_type_mismatch_exception(element type, requested) when the element type differs,
  // then Tm_out_of_range_exception(index, 0, count - 1) for a bad index.
  virtual int8_t get_member_int8(int index) const;
  virtual uint8_t get_member_uint8(int index) const;
  virtual int16_t get_member_int16(int index) const;
  virtual uint16_t get_member_uint16(int index) const;
  virtual int32_t get_member_int32(int index) const;
  virtual uint32_t get_member_uint32(int index) const;
  virtual int64_t get_member_int64(int index) const;
  virtual uint64_t get_member_uint64(int index) const;
  virtual double get_member_double(int index) const;
  virtual bool get_member_bool(int index) const;

  virtual std::string get_member_string(int index) const;
  virtual const Tm_array& get_member_array(int index) const;
  virtual const Tm_struct& get_member_struct(int index) const;
  virtual Tm_date get_member_date(int index) const;
  virtual const Tm_binary& get_member_binary(int index) const;
  virtual const Tm_file& get_member_file(int index) const;
  virtual const Message& get_member_message(int index) const;

  // Not virtual: keeps a literal from picking the bool overload.
  void add_member(const char* value) { add_member(std::string(value ? value : "")); }

 protected:
  explicit Tm_array(Tm_value_container container);

  // The base storage, for derived classes that extend rather than replace it.
  const Tm_value_container& container() const { return m_container; }

 private:
  const Tm_value& element(int index, Tm_value_type requested) const;
  void append(Tm_value value);

  Tm_value_container m_container;
};

}  // namespace lynrpc
