#pragma once
// Text-to-number lookup through a table of {number, name} entries ending with an entry whose name is null.
#include <string>

namespace lynrpc {

struct Tm_enum_entry {
  int value;
  const char* name;
};

// Value returned for a text that is not in the table (and for a null table).
constexpr int kTmUnknownEnum = -1;

// The number of the entry whose name equals `text` exactly (case-sensitive), else kTmUnknownEnum (-1).
int tms_string_to_enum(const std::string& text, const Tm_enum_entry* table);

}  // namespace lynrpc
