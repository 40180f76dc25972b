#pragma once
// Readable one-line text of a message for traffic logs and diagnostics, e.g.
//   Dut_1.StartSession type=0 {1:SessionId(uint32)=7, 1:WaitTime(uint16)=30}
// Texts are quoted with control characters escaped, so a line never breaks.
#include <string>

namespace lynrpc {

class Message;

// With maskSecrets, members named Password or PrivilegedPassword print their value as *** at any depth.
std::string to_log_string(const Message& m, bool maskSecrets = true);

// A text as to_log_string shows it between its quotes: backslash, quote and control characters escaped.
std::string escape_log_text(const std::string& text);

}  // namespace lynrpc
