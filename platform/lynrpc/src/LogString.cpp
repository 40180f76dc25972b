/*
 * Turns a message into one line of text for the log. LogWriter walks the message as a visitor and
 * appends to a single string: message_body and visit_struct write members through named, which
 * writes the name and type label and then visits the value, so nested structs, arrays and messages
 * recurse through the same writer. Masking is decided in named by the member's name, before the
 * value is visited.
 */
#include "lynrpc/LogString.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <string>

#include "lynrpc/Message.h"
#include "lynrpc/TmArray.h"
#include "lynrpc/TmStruct.h"
#include "lynrpc/TmVisitor.h"

namespace lynrpc {

namespace {

constexpr std::size_t kMaxBinaryBytesShown = 32;

// The match is exact and case-sensitive; another member name has to be added here before its value
// is masked.
bool is_secret(const std::string& name) { return name == "Password" || name == "PrivilegedPassword"; }

// Backslash and control characters escaped so that the text stays on one line.
void append_escaped(std::string& out, const std::string& text) {
  // Read as unsigned char, since a plain char may be negative from 0x80 up and would then count as
  // a control character. Those bytes are copied as they are, so UTF-8 text stays readable.
  for (unsigned char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

// visit_binary prints the full size in front, so the dots only mark a cut dump: 40 bytes give 64
// hex digits and then the dots.
void append_hex(std::string& out, const Tm_binary& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::size_t shown = bytes.size() < kMaxBinaryBytesShown ? bytes.size() : kMaxBinaryBytesShown;
  for (std::size_t i = 0; i < shown; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0xf];
  }
  if (shown < bytes.size()) out += "...";
}

// Array elements carry no label of their own, so the array's label names their type. It goes one
// level deep: an array of arrays does not tell what the inner ones hold.
std::string type_label(const Tm_value& v) {
  if (v.type() == TMV_ARRAY) return "array<" + tm_type_name(v.as_array().get_value_type()) + ">";
  return tm_type_name(v.type());
}

class LogWriter : public Tm_visitor {
 public:
  LogWriter(std::string& out, bool mask) : m_out(out), m_mask(mask) {}

  // Shared by to_log_string and visit_message, so a message inside a message is written and masked
  // by the same rules. The group number is part of the text because one name may occur in several
  // groups.
  void message_body(const Message& m) {
    append_escaped(m_out, m.get_request_name());
    m_out += " type=" + std::to_string(m.get_msg_type()) + " {";
    bool first = true;
    for (const Tm_member& member : m.members()) {
      if (!first) m_out += ", ";
      first = false;
      m_out += std::to_string(member.group) + ":";
      named(member.name, member.value);
    }
    m_out += "}";
  }

  void visit_int8(int8_t v) override { m_out += std::to_string(v); }
  void visit_uint8(uint8_t v) override { m_out += std::to_string(v); }
  void visit_int16(int16_t v) override { m_out += std::to_string(v); }
  void visit_uint16(uint16_t v) override { m_out += std::to_string(v); }
  void visit_int32(int32_t v) override { m_out += std::to_string(v); }
  void visit_uint32(uint32_t v) override { m_out += std::to_string(v); }
  void visit_int64(int64_t v) override { m_out += std::to_string(v); }
  void visit_uint64(uint64_t v) override { m_out += std::to_string(v); }
  void visit_double(double v) override {
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // whatever the locale. It writes no terminator, so the append has to end at r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    m_out.append(buf, r.ptr);
  }
  void visit_bool(bool v) override { m_out += v ? "true" : "false"; }
  void visit_string(const std::string& v) override {
    m_out += '"';
    append_escaped(m_out, v);
    m_out += '"';
  }
  void visit_struct(const Tm_struct& v) override {
    m_out += "{";
    bool first = true;
    for (const Tm_struct_member& member : v.members()) {
      if (!first) m_out += ", ";
      first = false;
      named(member.name, member.value);
    }
    m_out += "}";
  }
  void visit_array(const Tm_array& v) override {
    m_out += "[";
    // A new ArrayWriter for each array starts with m_first set, so a nested array gets no leading
    // comma and does not disturb the outer list.
    ArrayWriter elements(*this);
    v.accept(elements);
    m_out += "]";
  }
  void visit_date(const Tm_date& v) override {
    // Shown as UTC; a value gmtime cannot place is shown in milliseconds.
    int64_t ms = v.milliseconds;
    // Rounds down, where plain division rounds toward zero, so that the milliseconds left over are
    // not negative: -1 gives secs -1 and rest 999, shown as 1969-12-31T23:59:59.999Z.
    int64_t secs = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    int64_t rest = ms - secs * 1000;
    std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    if (gmtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 < 0 || tm.tm_year + 1900 > 9999) {
      m_out += std::to_string(ms) + "ms";
      return;
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(rest));
    m_out += buf;
  }
  void visit_binary(const Tm_binary& v) override {
    m_out += "<" + std::to_string(v.size()) + " bytes";
    if (!v.empty()) {
      m_out += " ";
      append_hex(m_out, v);
    }
    m_out += ">";
  }
  void visit_file(const Tm_file& v) override {
    m_out += "<file \"";
    append_escaped(m_out, v.name);
    m_out += "\", " + std::to_string(v.content.size()) + " bytes>";
  }
  void visit_message(const Message& v) override {
    m_out += "<";
    message_body(v);
    m_out += ">";
  }

 private:
  // Separates array elements; every value goes through the writer itself.
  class ArrayWriter : public Tm_visitor {
   public:
    explicit ArrayWriter(LogWriter& w) : m_w(w) {}
    void visit_int8(int8_t v) override {
      sep();
      m_w.visit_int8(v);
    }
    void visit_uint8(uint8_t v) override {
      sep();
      m_w.visit_uint8(v);
    }
    void visit_int16(int16_t v) override {
      sep();
      m_w.visit_int16(v);
    }
    void visit_uint16(uint16_t v) override {
      sep();
      m_w.visit_uint16(v);
    }
    void visit_int32(int32_t v) override {
      sep();
      m_w.visit_int32(v);
    }
    void visit_uint32(uint32_t v) override {
      sep();
      m_w.visit_uint32(v);
    }
    void visit_int64(int64_t v) override {
      sep();
      m_w.visit_int64(v);
    }
    void visit_uint64(uint64_t v) override {
      sep();
      m_w.visit_uint64(v);
    }
    void visit_double(double v) override {
      sep();
      m_w.visit_double(v);
    }
    void visit_bool(bool v) override {
      sep();
      m_w.visit_bool(v);
    }
    void visit_string(const std::string& v) override {
      sep();
      m_w.visit_string(v);
    }
    void visit_struct(const Tm_struct& v) override {
      sep();
      m_w.visit_struct(v);
    }
    void visit_array(const Tm_array& v) override {
      sep();
      m_w.visit_array(v);
    }
    void visit_date(const Tm_date& v) override {
      sep();
      m_w.visit_date(v);
    }
    void visit_binary(const Tm_binary& v) override {
      sep();
      m_w.visit_binary(v);
    }
    void visit_file(const Tm_file& v) override {
      sep();
      m_w.visit_file(v);
    }
    void visit_message(const Message& v) override {
      sep();
      m_w.visit_message(v);
    }

   private:
    // Has to run before the element is written, so that a comma precedes all but the first and
    // none is left at the end.
    void sep() {
      if (!m_first) m_w.m_out += ", ";
      m_first = false;
    }
    LogWriter& m_w;
    bool m_first = true;
  };

  // A masked member still shows its name and type. A struct or array under a secret name is masked
  // as a whole, as its value is not visited.
  void named(const std::string& name, const Tm_value& value) {
    append_escaped(m_out, name);
    m_out += "(" + type_label(value) + ")=";
    if (m_mask && is_secret(name)) {
      m_out += "***";
    } else {
      value.accept(*this);
    }
  }

  std::string& m_out;
  bool m_mask;
};

}  // namespace

std::string escape_log_text(const std::string& text) {
  std::string out;
  append_escaped(out, text);
  return out;
}

std::string to_log_string(const Message& m, bool maskSecrets) {
  std::string out;
  LogWriter writer(out, maskSecrets);
  writer.message_body(m);
  return out;
}

}  // namespace lynrpc
