/*
 * Turns received frames and file transfer records into JSON texts and appends each as one line to
 * a file. Members are walked by membersOf, which wraps each value with its name and type; nested
 * structs, arrays and messages come back through the same visitor, so masking reaches every depth.
 * Both write and writeTransfer end in writeLine. One mutex guards the stream, the secrets flag and
 * the error text, while the JSON itself is built without holding it. A failed write closes the
 * file and leaves its reason readable until the next open.
 */
#include "Recorder.h"

#include <lynrpc/TmArray.h>
#include <lynrpc/TmStruct.h>
#include <lynrpc/TmVisitor.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace vantor_sim {
namespace {

using nlohmann::json;

// The comparison is exact, including case; a member under another name is written in clear, so a
// new secret has to be added here.
bool isSecret(const std::string& name) { return name == "Password" || name == "PrivilegedPassword"; }

const char* kindName(lynrpc::wire::FrameKind k) {
  switch (k) {
    case lynrpc::wire::FrameKind::Request:
      return "request";
    case lynrpc::wire::FrameKind::Reply:
      return "reply";
    case lynrpc::wire::FrameKind::Notification:
      return "notification";
  }
  return "unknown";
}

std::string hex(const lynrpc::Tm_binary& b) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(b.size() * 2);
  for (uint8_t c : b) {
    // The high half of the byte comes first: 0x3a gives digits[3] and digits[10], which is "3a".
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

// Declared ahead because visit_message needs it, while its body needs ToJson.
json membersOf(const lynrpc::Message& m, bool mask);

// Turns what a value or an array hands to it into JSON values; struct members are masked by name.
class ToJson : public lynrpc::Tm_visitor {
 public:
  explicit ToJson(bool mask) : m_mask(mask) {}
  json values = json::array();

  void visit_int8(int8_t v) override { values.push_back(v); }
  void visit_uint8(uint8_t v) override { values.push_back(v); }
  void visit_int16(int16_t v) override { values.push_back(v); }
  void visit_uint16(uint16_t v) override { values.push_back(v); }
  void visit_int32(int32_t v) override { values.push_back(v); }
  void visit_uint32(uint32_t v) override { values.push_back(v); }
  void visit_int64(int64_t v) override { values.push_back(v); }
  void visit_uint64(uint64_t v) override { values.push_back(v); }
  void visit_double(double v) override { values.push_back(v); }
  void visit_bool(bool v) override { values.push_back(v); }
  void visit_string(const std::string& v) override { values.push_back(v); }
  // Fields become an array of objects rather than one object, which keeps their order and any
  // repeated names.
  void visit_struct(const lynrpc::Tm_struct& v) override {
    json fields = json::array();
    for (const auto& m : v.members()) fields.push_back(typed(m.name, m.value, m_mask));
    values.push_back(std::move(fields));
  }
  void visit_array(const lynrpc::Tm_array& v) override {
    // A visitor of its own collects the elements, so they do not mix with the values already
    // gathered at this level.
    ToJson inner(m_mask);
    v.accept(inner);
    values.push_back(
        json{{"elementType", lynrpc::tm_type_name(v.get_value_type())}, {"value", inner.values}});
  }
  void visit_date(const lynrpc::Tm_date& v) override { values.push_back(v.milliseconds); }
  void visit_binary(const lynrpc::Tm_binary& v) override { values.push_back(hex(v)); }
  void visit_file(const lynrpc::Tm_file& v) override {
    values.push_back(json{{"name", v.name}, {"content", hex(v.content)}});
  }
  void visit_message(const lynrpc::Message& v) override {
    values.push_back(json{
        {"request", v.get_request_name()}, {"msgType", v.get_msg_type()}, {"members", membersOf(v, m_mask)}});
  }

  // {"name", "type", "value"} and, for an array, "elementType" with the plain element values.
  static json typed(const std::string& name, const lynrpc::Tm_value& value, bool mask) {
    json j{{"name", name}, {"type", lynrpc::tm_type_name(value.type())}};
    // An empty secret is shown as it is: whether one was sent at all is what a reader checks.
    const bool empty = value.type() == lynrpc::TMV_STRING && value.as_string().empty();
    if (mask && isSecret(name) && !empty) {
      j["value"] = "***";
      return j;
    }
    ToJson v(mask);
    value.accept(v);
    // One accepted value leaves one entry here; if the visitor was handed nothing, the member is
    // shown as null.
    json plain = v.values.empty() ? json() : v.values.front();
    // visit_array has wrapped the elements in an object; it is unpacked so that elementType stands
    // beside type. Files and messages are objects too, but the type test keeps them whole under
    // value.
    if (value.type() == lynrpc::TMV_ARRAY && plain.is_object()) {
      j["elementType"] = plain["elementType"];
      j["value"] = plain["value"];
    } else {
      j["value"] = std::move(plain);
    }
    return j;
  }

 private:
  bool m_mask;
};

json membersOf(const lynrpc::Message& m, bool mask) {
  json out = json::array();
  for (const auto& member : m.members()) {
    json j{{"group", member.group}};
    j.update(ToJson::typed(member.name, member.value, mask));
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace

std::string Recorder::line(uint64_t connection, const lynrpc::wire::Frame& frame, bool showSecrets) {
  // The flag is turned round here: showSecrets true means mask false for the whole member tree.
  json j{{"connection", connection},
         {"kind", kindName(frame.kind)},
         {"correlationId", frame.correlationId},
         {"msgType", frame.message.get_msg_type()},
         {"request", frame.message.get_request_name()},
         {"members", membersOf(frame.message, !showSecrets)}};
  // Peer texts need not be UTF-8; replace bad bytes rather than fail the recording.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

void Recorder::open(const std::string& path, bool showSecrets) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_out.is_open()) m_out.close();
  m_out.clear();
  m_error.clear();
  // Truncation discards whatever the path held before, even when the same recording is opened
  // again.
  m_out.open(path, std::ios::out | std::ios::trunc);
  if (!m_out) throw std::runtime_error(path + ": cannot open recording file: " + std::strerror(errno));
  // Set only once the file is open; a failed open throws before this and leaves no recording
  // running.
  m_showSecrets = showSecrets;
}

void Recorder::close() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_out.is_open()) return;
  m_out.close();
  // Buffered data may fail only at this point, so the stream is checked after closing. A reason
  // noted earlier is kept.
  if (!m_out && m_error.empty()) m_error = std::string("closing failed: ") + std::strerror(errno);
}

std::string Recorder::error() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_error;
}

bool Recorder::isOpen() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_out.is_open();
}

void Recorder::write(uint64_t connection, const lynrpc::wire::Frame& frame) {
  bool showSecrets = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_out.is_open()) return;
    // The flag is copied out so that the JSON is built without the lock; writeLine therefore
    // checks again that the file is still open.
    showSecrets = m_showSecrets;
  }
  writeLine(line(connection, frame, showSecrets));
}

void Recorder::writeTransfer(const TransferRecord& t) {
  // The ordered variant keeps connection in front of transfer; the plain json type would sort keys
  // by name.
  nlohmann::ordered_json j = {{"connection", t.connection}, {"transfer", toJson(t)}};
  writeLine(j.dump());
}

void Recorder::writeLine(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_out.is_open()) return;
  m_out << text << '\n';
  m_out.flush();
  // A reader of the recording must not take a failed write for silence.
  if (!m_out) {
    m_error = std::string("write failed: ") + std::strerror(errno);
    std::cerr << "vantor-sim: recording " << m_error << "; recording stopped" << std::endl;
    m_out.close();
  }
}

}  // namespace vantor_sim
