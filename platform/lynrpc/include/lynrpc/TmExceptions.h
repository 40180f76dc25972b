#pragma once
// Exceptions of the message library. Every failure of a lookup, a conversion or the wire codec is a
// Tm_exception (or derived) carrying a readable text.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace lynrpc {

class Tm_exception : public std::runtime_error {
 public:
  explicit Tm_exception(const std::string& text) : std::runtime_error(text) {}
  std::string get_text() const { return what(); }
};

// An index outside [lowest, highest]; an empty container reports (index, 0, -1).
class Tm_out_of_range_exception : public Tm_exception {
 public:
  Tm_out_of_range_exception(int64_t index, int64_t lowest, int64_t highest);
  int64_t get_index() const { return m_index; }
  int64_t get_lowest() const { return m_lowest; }
  int64_t get_highest() const { return m_highest; }

 private:
  int64_t m_index;
  int64_t m_lowest;
  int64_t m_highest;
};

// A value of type code `elementType` asked for as `requestedType` (codes of Tm_value_type).
class Tm_type_mismatch_exception : public Tm_exception {
 public:
  Tm_type_mismatch_exception(int elementType, int requestedType);
  // Same numbers with a text of the caller's, e.g. one that names the member.
  Tm_type_mismatch_exception(int elementType, int requestedType, const std::string& text);
  int get_element_type() const { return m_elementType; }
  int get_requested_type() const { return m_requestedType; }

 private:
  int m_elementType;
  int m_requestedType;
};

}  // namespace lynrpc
