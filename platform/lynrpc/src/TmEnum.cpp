/*
 * Scans a table that ends at a null name and returns the value of the first exact, case-sensitive
 * match, or kTmUnknownEnum when nothing matches or the table is null.
 */
#include "lynrpc/TmEnum.h"

#include <cstring>

namespace lynrpc {

int tms_string_to_enum(const std::string& text, const Tm_enum_entry* table) {
  if (table == nullptr) return kTmUnknownEnum;
  for (const Tm_enum_entry* e = table; e->name != nullptr; ++e) {
    if (text == e->name) return e->value;
  }
  return kTmUnknownEnum;
}

}  // namespace lynrpc
