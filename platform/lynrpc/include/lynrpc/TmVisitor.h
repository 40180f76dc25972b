#pragma once
// The visitor protocol: Tm_array::accept and Tm_value::accept hand each value to the operation of its type.
// The wire encoder and the log formatter walk every array this way, so an array class with storage of its own
// only has to implement accept.
#include <cstdint>
#include <string>

#include "lynrpc/TmTypes.h"

namespace lynrpc {

class Tm_struct;
class Tm_array;
class Message;

class Tm_visitor {
 public:
  virtual ~Tm_visitor() = default;
  virtual void visit_int8(int8_t value) = 0;
  virtual void visit_uint8(uint8_t value) = 0;
  virtual void visit_int16(int16_t value) = 0;
  virtual void visit_uint16(uint16_t value) = 0;
  virtual void visit_int32(int32_t value) = 0;
  virtual void visit_uint32(uint32_t value) = 0;
  virtual void visit_int64(int64_t value) = 0;
  virtual void visit_uint64(uint64_t value) = 0;
  virtual void visit_double(double value) = 0;
  virtual void visit_bool(bool value) = 0;
  virtual void visit_string(const std::string& value) = 0;
  virtual void visit_struct(const Tm_struct& value) = 0;
  virtual void visit_array(const Tm_array& value) = 0;
  virtual void visit_date(const Tm_date& value) = 0;
  virtual void visit_binary(const Tm_binary& value) = 0;
  virtual void visit_file(const Tm_file& value) = 0;
  virtual void visit_message(const Message& value) = 0;
};

}  // namespace lynrpc
