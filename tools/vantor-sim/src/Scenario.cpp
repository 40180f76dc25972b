/*
 * Parses a YAML text into an ordered list of rules and finds the rule that applies to a request.
 * Scenario::FromFile reads the text and hands it to FromText, which loads the YAML tree and lets
 * Reader walk it from document through rule to notify. Each level passes a handler to fields,
 * which rejects unknown keys, and carries a growing path for error messages. Any failure ends in a
 * ScenarioError, so a caller gets either a complete scenario or none. Lookup through match is
 * separate and changes nothing.
 */
#include "vantor_sim/Scenario.h"

#include <fnmatch.h>
#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace vantor_sim {
namespace {

// The names a scenario may use are taken from this list, and its order is the order in the error
// message. A new fault needs an entry here and a case in wireFaultName.
const WireFault kWireFaults[] = {
    WireFault::Garbage,        WireFault::TruncatedFrame, WireFault::OversizeLength,   WireFault::WrongType,
    WireFault::DuplicateReply, WireFault::UnknownReply,   WireFault::NotificationFlood};
// A flood larger than this would only measure the simulator.
constexpr uint64_t kMaxFloodCount = 1000000;

// The words Return accepts besides a boolean. The error text in rule repeats them and has to be
// changed along with this set.
const std::set<std::string> kStatusTexts = {"NONE", "SESSION_NOT_OPEN", "INVALID_PARAM", "UNKNOWN_ERROR"};

// Reads one scenario document; every failure names the source, the position and the field.
class Reader {
 public:
  explicit Reader(std::string source) : m_source(std::move(source)) {}

  [[noreturn]] void fail(const YAML::Mark& mark, const std::string& what) const {
    std::ostringstream os;
    os << m_source;
    if (!mark.is_null()) os << ":" << mark.line + 1 << ":" << mark.column + 1;
    os << ": " << what;
    throw ScenarioError(os.str());
  }

  // The path tells where in the document the value sits, such as "rules[2].notify.msgType".
  [[noreturn]] void fail(const YAML::Node& node, const std::string& path, const std::string& problem) const {
    fail(node.Mark(), path + ": " + problem);
  }

  std::string text(const YAML::Node& node, const std::string& path) const {
    if (!node.IsScalar()) fail(node, path, "expected a text");
    return node.Scalar();
  }

  bool boolean(const YAML::Node& node, const std::string& path) const {
    bool value = false;
    // The yaml-cpp decoder also takes words such as yes, no, on and off.
    if (!node.IsScalar() || !YAML::convert<bool>::decode(node, value)) {
      fail(node, path, "expected true or false" + got(node));
    }
    return value;
  }

  uint64_t number(const YAML::Node& node, const std::string& path, uint64_t max) const {
    if (!node.IsScalar()) fail(node, path, "expected a non-negative integer" + got(node));
    const std::string& s = node.Scalar();
    // Only digits pass, because strtoull alone would accept leading blanks and a sign and would
    // wrap "-1" round to a huge value. Twenty digits are enough for the largest 64-bit number,
    // 18446744073709551615.
    if (s.empty() || s.size() > 20 || s.find_first_not_of("0123456789") != std::string::npos) {
      fail(node, path, "expected a non-negative integer" + got(node));
    }
    // strtoull leaves errno alone on success, so an old ERANGE would otherwise reject a good
    // number. With max 65535, "65535" passes and "65536" is reported as out of range.
    errno = 0;
    unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
    if (errno == ERANGE || v > max) {
      fail(node, path, "value " + s + " is out of range (at most " + std::to_string(max) + ")");
    }
    return v;
  }

  std::vector<std::string> texts(const YAML::Node& node, const std::string& path) const {
    if (!node.IsSequence()) fail(node, path, "expected a list");
    std::vector<std::string> out;
    for (std::size_t i = 0; i < node.size(); ++i) {
      out.push_back(text(node[i], path + "[" + std::to_string(i) + "]"));
    }
    return out;
  }

  // Calls the handler once per entry with the key, the value and the extended path. The handler
  // returns false for a key it does not know, and the error then points at the key rather than at
  // its value. This is what turns a misspelt field into an error instead of a silently ignored
  // setting.
  template <typename Handler>
  void fields(const YAML::Node& map, const std::string& path, Handler&& handle) const {
    if (!map.IsMap()) fail(map, path, "expected a mapping");
    for (const auto& kv : map) {
      if (!kv.first.IsScalar()) fail(kv.first, path, "field names must be texts");
      const std::string key = kv.first.Scalar();
      if (!handle(key, kv.second, path + "." + key)) fail(kv.first, path, "unknown field \"" + key + "\"");
    }
  }

  WireFault wireFault(const YAML::Node& node, const std::string& path) const {
    const std::string name = text(node, path);
    std::string known;
    // By the time no name has matched, the loop has also gathered the full list for the error
    // message.
    for (WireFault f : kWireFaults) {
      if (name == wireFaultName(f)) return f;
      known += (known.empty() ? "" : ", ") + std::string(wireFaultName(f));
    }
    fail(node, path, "unknown wire fault \"" + name + "\" (known: " + known + ")");
  }

  NotifySettings notify(const YAML::Node& node, const std::string& path) const {
    // Fields that the mapping does not mention keep the defaults of NotifySettings.
    NotifySettings n;
    fields(node, path, [&](const std::string& key, const YAML::Node& v, const std::string& p) {
      if (key == "intervalMs") {
        // The limit given to number is the maximum of the target type, so the cast cannot cut off
        // bits. The other narrowing casts in this class rely on the same pairing.
        n.intervalMs = static_cast<uint32_t>(number(v, p, std::numeric_limits<uint32_t>::max()));
      } else if (key == "msgType") {
        n.msgType = static_cast<uint32_t>(number(v, p, std::numeric_limits<uint32_t>::max()));
        if (n.msgType != 0 && n.msgType != 2) fail(v, p, "expected 0 (data) or 2 (error report)");
      } else if (key == "ErrNo") {
        n.errNo = text(v, p);
      } else if (key == "ErrorInfo") {
        n.errorInfo = text(v, p);
      } else if (key == "ColumnCount") {
        n.columnCount = static_cast<uint16_t>(number(v, p, std::numeric_limits<uint16_t>::max()));
      } else if (key == "Result") {
        n.result = texts(v, p);
      } else if (key == "CpuCount") {
        n.cpuCount = static_cast<uint16_t>(number(v, p, std::numeric_limits<uint16_t>::max()));
      } else if (key == "NicCount") {
        n.nicCount = static_cast<uint16_t>(number(v, p, std::numeric_limits<uint16_t>::max()));
      } else {
        return false;
      }
      return true;
    });
    return n;
  }

  Rule rule(const YAML::Node& node, const std::string& path) const {
    Rule r;
    // Counted from 1 like the error positions; 0 means that the position is not known.
    r.line = node.Mark().is_null() ? 0 : node.Mark().line + 1;
    fields(node, path, [&](const std::string& key, const YAML::Node& v, const std::string& p) {
      if (key == "request") {
        r.request = text(v, p);
      } else if (key == "session") {
        r.session = text(v, p);
      } else if (key == "testCase") {
        r.testCase = text(v, p);
      } else if (key == "Return") {
        bool b = false;
        // A boolean and a status text go to different fields, so whoever uses the rule can tell
        // which kind was given. Anything else, such as a list, is an error.
        if (v.IsScalar() && YAML::convert<bool>::decode(v, b)) {
          r.returnValue = b;
        } else if (v.IsScalar() && kStatusTexts.count(v.Scalar())) {
          r.returnStatus = v.Scalar();
        } else {
          fail(
              v, p,
              "expected true, false or a status text (NONE, SESSION_NOT_OPEN, INVALID_PARAM, UNKNOWN_ERROR)" +
                  got(v));
        }
      } else if (key == "ErrNo") {
        r.errNo = text(v, p);
      } else if (key == "ErrorInfo") {
        r.errorInfo = text(v, p);
      } else if (key == "ColumnCount") {
        r.columnCount = static_cast<uint16_t>(number(v, p, std::numeric_limits<uint16_t>::max()));
      } else if (key == "Result") {
        r.result = texts(v, p);
      } else if (key == "PortList") {
        r.portList = texts(v, p);
      } else if (key == "PortStatusList") {
        r.portStatusList = texts(v, p);
      } else if (key == "PortStatus") {
        // The keys here are names chosen by the scenario's writer, so the handler accepts each one
        // and there is no unknown field at this level.
        fields(v, p, [&](const std::string& name, const YAML::Node& s, const std::string& sp) {
          r.portStatus[name] = text(s, sp);
          return true;
        });
      } else if (key == "InvalidPorts") {
        r.invalidPorts = texts(v, p);
      } else if (key == "transfer") {
        const std::string how = text(v, p);
        if (how != "tftp" && how != "ftp" && how != "none") fail(v, p, "expected tftp, ftp or none" + got(v));
        r.transfer = how;
      } else if (key == "delayMs") {
        r.delayMs = static_cast<uint32_t>(number(v, p, std::numeric_limits<uint32_t>::max()));
      } else if (key == "noReply") {
        r.noReply = boolean(v, p);
      } else if (key == "dropConnection") {
        r.dropConnection = boolean(v, p);
      } else if (key == "wireFault") {
        r.wireFault = wireFault(v, p);
      } else if (key == "floodCount") {
        r.floodCount = static_cast<uint32_t>(number(v, p, kMaxFloodCount));
      } else if (key == "notify") {
        r.notify = notify(v, p);
      } else {
        return false;
      }
      return true;
    });
    return r;
  }

  Scenario document(const YAML::Node& root) const {
    Scenario s;
    if (root.IsNull()) return s;  // an empty file: no rules
    fields(root, "scenario", [&](const std::string& key, const YAML::Node& v, const std::string& p) {
      if (key == "notifyIntervalMs") {
        s.notifyIntervalMs = static_cast<uint32_t>(number(v, p, std::numeric_limits<uint32_t>::max()));
      } else if (key == "rules") {
        // A bare "rules:" with nothing after it has a null value and counts as an empty list.
        if (v.IsNull()) return true;
        if (!v.IsSequence()) fail(v, p, "expected a list of rules");
        // The order of the document is kept, because match depends on it.
        for (std::size_t i = 0; i < v.size(); ++i)
          s.rules.push_back(rule(v[i], "rules[" + std::to_string(i) + "]"));
      } else {
        return false;
      }
      return true;
    });
    return s;
  }

 private:
  // Builds the tail of an error message, for example ", got "abc"" for a scalar; it starts with a
  // comma so that callers can simply append it.
  static std::string got(const YAML::Node& node) {
    if (node.IsScalar()) return ", got \"" + node.Scalar() + "\"";
    if (node.IsNull()) return ", got nothing";
    return node.IsSequence() ? ", got a list" : ", got a mapping";
  }

  std::string m_source;
};

// A missing pattern matches every value, whereas an empty pattern matches only an empty value.
// With flags 0 a star also covers slashes and leading dots, so "Get*" matches "Get/x". Matching is
// case-sensitive, and an fnmatch error counts as no match.
bool globMatch(const std::optional<std::string>& pattern, const std::string& value) {
  return !pattern || fnmatch(pattern->c_str(), value.c_str(), 0) == 0;
}

}  // namespace

const char* wireFaultName(WireFault fault) {
  switch (fault) {
    case WireFault::Garbage:
      return "garbage";
    case WireFault::TruncatedFrame:
      return "truncatedFrame";
    case WireFault::OversizeLength:
      return "oversizeLength";
    case WireFault::WrongType:
      return "wrongType";
    case WireFault::DuplicateReply:
      return "duplicateReply";
    case WireFault::UnknownReply:
      return "unknownReply";
    case WireFault::NotificationFlood:
      return "notificationFlood";
  }
  // Reached only by a value outside the cases above; the switch has no default.
  return "?";
}

Scenario Scenario::FromText(const std::string& yaml, const std::string& sourceName) {
  Reader reader(sourceName);
  YAML::Node root;
  try {
    root = YAML::Load(yaml);
  } catch (const YAML::Exception& e) {
    // fail does not return, so root is a loaded tree whenever the second block is reached.
    reader.fail(e.mark, e.msg);
  }
  try {
    return reader.document(root);
  } catch (const YAML::Exception& e) {
    // Defensive: yaml-cpp may still throw while walking an odd document.
    reader.fail(e.mark, e.msg);
  }
}

Scenario Scenario::FromFile(const std::string& path) {
  // A folder opens as a stream here and reads as empty: it would pass for a scenario without rules.
  std::error_code ec;
  // The overload with an error code gives false for a missing path instead of throwing, so the
  // open below reports that case with its reason.
  if (std::filesystem::is_directory(path, ec))
    throw ScenarioError(path + ": cannot read scenario file: Is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScenarioError(path + ": cannot open scenario file: " + std::strerror(errno));
  std::ostringstream text;
  // An empty file sets the fail bit on text and not on in, so it goes on as an empty text and
  // yields a scenario without rules.
  text << in.rdbuf();
  if (in.bad()) throw ScenarioError(path + ": cannot read scenario file");
  return FromText(text.str(), path);
}

const Rule* Scenario::match(const std::string& request, const std::string& session,
                            const std::string& testCase) const {
  // The first rule whose three patterns all match wins, so a narrow rule has to stand before a
  // broad one. The result points into rules and is valid only while this scenario lives unchanged;
  // null means that no rule applies.
  for (const Rule& r : rules) {
    if (globMatch(r.request, request) && globMatch(r.session, session) && globMatch(r.testCase, testCase)) {
      return &r;
    }
  }
  return nullptr;
}

}  // namespace vantor_sim
