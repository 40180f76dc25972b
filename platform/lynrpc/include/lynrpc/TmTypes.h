#pragma once
// Type codes and the small value types of the message library. The codes are part of the wire format:
// never renumber them.
#include <cstdint>
#include <string>
#include <vector>

namespace lynrpc {

enum Tm_value_type : int {
  // The simple types.
  TMV_INT8 = 0,
  TMV_UINT8 = 1,
  TMV_INT16 = 2,
  TMV_UINT16 = 3,
  TMV_INT32 = 4,
  TMV_UINT32 = 5,
  TMV_INT64 = 6,
  TMV_UINT64 = 7,
  TMV_DOUBLE = 8,
  TMV_BOOL = 9,
  // The composite types.
  TMV_STRING = 10,
  TMV_STRUCT = 11,
  TMV_ARRAY = 12,
  TMV_DATE = 13,
  TMV_BINARY = 14,
  TMV_FILE = 15,
  TMV_MESSAGE = 16,
};

constexpr int kTmTypeCount = 17;

inline bool is_valid_type(int code) { return code >= 0 && code < kTmTypeCount; }
inline bool is_simple_type(int code) { return code >= TMV_INT8 && code <= TMV_BOOL; }

// "int8" ... "message"; "type <n>" for a code that is not one of ours.
std::string tm_type_name(int code);

// A point in time: milliseconds since 1970-01-01 00:00:00 UTC.
struct Tm_date {
  int64_t milliseconds = 0;
  bool operator==(const Tm_date& o) const { return milliseconds == o.milliseconds; }
  bool operator!=(const Tm_date& o) const { return !(*this == o); }
};

using Tm_binary = std::vector<uint8_t>;

// A file carried by value: its name and its bytes.
struct Tm_file {
  std::string name;
  Tm_binary content;
  bool operator==(const Tm_file& o) const { return name == o.name && content == o.content; }
  bool operator!=(const Tm_file& o) const { return !(*this == o); }
};

}  // namespace lynrpc
