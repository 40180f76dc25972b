#pragma once
// Tm_value: one typed value of a message, struct or array, owning what it holds. Copies are deep (arrays are
// copied with clone(), so a derived array keeps its own class); moves are cheap.
#include <cstdint>
#include <string>
#include <variant>

#include "lynrpc/TmTypes.h"

namespace lynrpc {

class Tm_struct;
class Tm_array;
class Message;
class Tm_visitor;

// Owning pointer with deep copy; never null except after a move.
template <typename T>
class Tm_box {
 public:
  explicit Tm_box(T* owned);
  Tm_box(const Tm_box& other);
  Tm_box(Tm_box&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
  Tm_box& operator=(const Tm_box& other);
  Tm_box& operator=(Tm_box&& other) noexcept;
  ~Tm_box();
  T& operator*() const { return *m_ptr; }
  T* get() const { return m_ptr; }

 private:
  T* m_ptr;
};

class Tm_value {
 public:
  Tm_value() = default;  // int8 0
  explicit Tm_value(int8_t v) : m_data(v) {}
  explicit Tm_value(uint8_t v) : m_data(v) {}
  explicit Tm_value(int16_t v) : m_data(v) {}
  explicit Tm_value(uint16_t v) : m_data(v) {}
  explicit Tm_value(int32_t v) : m_data(v) {}
  explicit Tm_value(uint32_t v) : m_data(v) {}
  explicit Tm_value(int64_t v) : m_data(v) {}
  explicit Tm_value(uint64_t v) : m_data(v) {}
  explicit Tm_value(double v) : m_data(v) {}
  explicit Tm_value(bool v) : m_data(v) {}
  explicit Tm_value(std::string v) : m_data(std::move(v)) {}
  explicit Tm_value(const char* v) : m_data(std::string(v ? v : "")) {}
  explicit Tm_value(const Tm_struct& v);  // copies
  explicit Tm_value(const Tm_array& v);   // copies through clone()
  explicit Tm_value(Tm_date v) : m_data(v) {}
  explicit Tm_value(Tm_binary v) : m_data(std::move(v)) {}
  explicit Tm_value(Tm_file v) : m_data(std::move(v)) {}
  explicit Tm_value(const Message& v);  // copies

  // Take ownership of a heap object; a null pointer throws Tm_exception.
  static Tm_value own(Tm_struct* v);
  static Tm_value own(Tm_array* v);
  static Tm_value own(Message* v);

  Tm_value_type type() const { return static_cast<Tm_value_type>(m_data.index()); }

  // Each throws Tm_type_mismatch_exception(type(), requested) for a value of another type.
  int8_t as_int8() const;
  uint8_t as_uint8() const;
  int16_t as_int16() const;
  uint16_t as_uint16() const;
  int32_t as_int32() const;
  uint32_t as_uint32() const;
  int64_t as_int64() const;
  uint64_t as_uint64() const;
  double as_double() const;
  bool as_bool() const;
  const std::string& as_string() const;
  const Tm_struct& as_struct() const;
  Tm_struct& as_struct();
  const Tm_array& as_array() const;
  Tm_array& as_array();
  const Tm_date& as_date() const;
  const Tm_binary& as_binary() const;
  const Tm_file& as_file() const;
  const Message& as_message() const;
  Message& as_message();

  // Hands the value to the visitor operation of its type.
  void accept(Tm_visitor& visitor) const;

  // Deep equality; doubles compare by bit pattern so that a value always equals its own copy.
  friend bool operator==(const Tm_value& a, const Tm_value& b);
  friend bool operator!=(const Tm_value& a, const Tm_value& b) { return !(a == b); }

 private:
  // Alternative index == type code.
  using Data = std::variant<int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, double,
                            bool, std::string, Tm_box<Tm_struct>, Tm_box<Tm_array>, Tm_date, Tm_binary,
                            Tm_file, Tm_box<Message>>;
  template <typename T>
  const T& get(Tm_value_type requested) const;
  Data m_data;
};

}  // namespace lynrpc
