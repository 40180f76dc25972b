/*
 * Turns a type code into a readable name for messages; a code that is_valid_type() refuses becomes
 * "type" plus its number instead of indexing the table.
 */
#include "lynrpc/TmTypes.h"

namespace lynrpc {

std::string tm_type_name(int code) {
  static const char* const kNames[kTmTypeCount] = {"int8",  "uint8",  "int16",  "uint16", "int32",  "uint32",
                                                   "int64", "uint64", "double", "bool",   "string", "struct",
                                                   "array", "date",   "binary", "file",   "message"};
  if (!is_valid_type(code)) return "type " + std::to_string(code);
  return kNames[code];
}

}  // namespace lynrpc
