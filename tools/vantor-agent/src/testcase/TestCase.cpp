#include "testcase/TestCase.h"

#include <algorithm>
#include <initializer_list>

#include "testcase/Text.h"

namespace vantor_agent {

namespace {

constexpr unsigned kMaxTimeoutSeconds = 65535;  // as the request's WaitTime

// Reads one file's <steps>; every error names the file and the line.
class StepReader {
 public:
  explicit StepReader(const XmlDocument& doc) : m_doc(doc) {}

  std::vector<Step> read() const {
    const XmlElement& root = m_doc.root;
    if (root.name != "testCase") {
      fail(root, "the document element is <" + root.name + ">, not <testCase>");
    }
    const XmlElement* steps = nullptr;
    for (const XmlElement& child : root.children) {
      if (child.name != "steps") continue;
      if (steps != nullptr) fail(child, "a second <steps>; a test case has one");
      steps = &child;
    }
    if (steps == nullptr) throw TestCaseError(m_doc.name + ": no <steps> in the test case");
    onlyAttributes(*steps, {});
    onlyElements(*steps);
    std::vector<Step> result;
    for (const XmlElement& child : steps->children) {
      if (child.name != "step") fail(child, "unknown element <" + child.name + "> in <steps>");
      result.push_back(step(child));
    }
    return result;
  }

 private:
  [[noreturn]] void fail(const XmlElement& at, const std::string& what) const {
    throw TestCaseError(m_doc.name + " line " + std::to_string(at.line) + ": " + what);
  }

  void onlyAttributes(const XmlElement& element, std::initializer_list<const char*> known) const {
    for (const auto& attribute : element.attributes) {
      if (std::none_of(known.begin(), known.end(), [&](const char* k) { return attribute.first == k; })) {
        fail(element, "unknown attribute '" + attribute.first + "' of <" + element.name + ">");
      }
    }
  }

  // Text between the children of `element` (whitespace is fine: it is layout).
  void onlyElements(const XmlElement& element) const {
    std::size_t at = element.textBegin;
    std::string own;
    for (const XmlElement& child : element.children) {
      own += m_doc.text.substr(at, child.textBegin - at);
      at = child.textEnd;
    }
    own += m_doc.text.substr(at, element.textEnd - at);
    if (!IsBlankText(own)) fail(element, "text in <" + element.name + "> outside its elements");
  }

  std::string onlyText(const XmlElement& element) const {
    if (!element.children.empty()) {
      fail(element.children.front(),
           "<" + element.name + "> holds only text, not <" + element.children.front().name + ">");
    }
    return m_doc.textOf(element);
  }

  bool flag(const XmlElement& element, const char* key) const {
    const std::string* value = element.attribute(key);
    if (value == nullptr || *value == "false") return false;
    if (*value == "true") return true;
    fail(element, std::string(key) + "=\"" + *value + "\" of <" + element.name + ">: true or false");
  }

  unsigned number(const XmlElement& element, const char* key, unsigned fallback, unsigned low,
                  unsigned high) const {
    const std::string* value = element.attribute(key);
    if (value == nullptr) return fallback;
    unsigned long n = 0;
    bool ok =
        !value->empty() && value->size() <= 6 && value->find_first_not_of("0123456789") == std::string::npos;
    if (ok) n = std::stoul(*value);
    if (!ok || n < low || n > high) {
      fail(element, std::string(key) + "=\"" + *value + "\" of <" + element.name + ">: a whole number from " +
                        std::to_string(low) + " to " + std::to_string(high));
    }
    return static_cast<unsigned>(n);
  }

  boost::regex regex(const XmlElement& element, const std::string& pattern) const {
    if (pattern.empty()) fail(element, "<" + element.name + "> needs a non-empty regex=\"...\"");
    try {
      return boost::regex(pattern, boost::regex::perl | boost::regex::no_mod_s);
    } catch (const boost::regex_error& exc) {
      fail(element, "invalid regex \"" + pattern + "\": " + exc.what());
    }
  }

  // An element that holds only its regex="..." and the attributes `known`.
  Pattern pattern(const XmlElement& element, std::initializer_list<const char*> known) const {
    onlyAttributes(element, known);
    onlyText(element);
    Pattern p;
    p.line = element.line;
    p.text = element.attribute("regex") ? *element.attribute("regex") : "";
    p.regex = regex(element, p.text);
    return p;
  }

  // A group number of the pattern's regex.
  unsigned group(const XmlElement& element, const char* key, unsigned fallback, const Pattern& p) const {
    const unsigned n = number(element, key, fallback, 0, 99);
    const unsigned groups = static_cast<unsigned>(p.regex.mark_count());
    if (n > groups) {
      fail(element, std::string(key) + "=\"" + std::to_string(n) + "\" of <" + element.name +
                        ">: the regex has " + std::to_string(groups) + " group" + (groups == 1 ? "" : "s"));
    }
    return n;
  }

  void placeholderName(const XmlElement& at, const std::string& name, const std::string& written) const {
    const auto& known = PlaceholderNames();
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      fail(at, "unknown placeholder " + written);
    }
  }

  std::vector<SendPiece> pieces(const XmlElement& at, const std::string& text) const {
    std::vector<SendPiece> result;
    std::string literal;
    for (std::size_t i = 0; i < text.size();) {
      if (text.compare(i, 3, "$${") == 0) {
        literal += "${";
        i += 3;
        continue;
      }
      if (text.compare(i, 2, "${") != 0) {
        literal += text[i++];
        continue;
      }
      const std::size_t close = text.find('}', i + 2);
      if (close == std::string::npos) fail(at, "unclosed placeholder \"" + text.substr(i) + "\"");
      const std::string inner = text.substr(i + 2, close - i - 2);
      const std::string written = "${" + inner + "}";
      const std::size_t colon = inner.find(':');
      SendPiece piece;
      piece.placeholder = inner.substr(0, colon);
      placeholderName(at, piece.placeholder, written);
      if (colon != std::string::npos) {
        if (inner.substr(colon + 1) != "sh") fail(at, "unknown form " + written + " (known: ${NAME:sh})");
        piece.shellWord = true;
      }
      if (!literal.empty()) result.push_back(SendPiece{literal, "", false});
      literal.clear();
      result.push_back(piece);
      i = close + 1;
    }
    if (!literal.empty()) result.push_back(SendPiece{literal, "", false});
    return result;
  }

  Send send(const XmlElement& element) const {
    onlyAttributes(element, {"secret", "lineEnd"});
    Send s;
    s.line = element.line;
    s.secret = flag(element, "secret");
    s.lineEnd = !element.attribute("lineEnd") || flag(element, "lineEnd");
    const std::string text = onlyText(element);
    if (text.find_first_of("\r\n") != std::string::npos) {
      fail(element, "<send> holds a line break; a send is one line (one step per line)");
    }
    s.pieces = pieces(element, text);
    return s;
  }

  Expect expect(const XmlElement& element) const {
    onlyAttributes(element, {"regex", "closed"});
    Expect e;
    e.line = element.line;
    const std::string text = onlyText(element);
    const std::string* pattern = element.attribute("regex");
    const bool closed = flag(element, "closed");
    if ((pattern != nullptr) + closed + !IsBlankText(text) > 1) {
      fail(element, "<expect> is one of: a text, regex=\"...\" or closed=\"true\"");
    }
    if (pattern != nullptr) {
      e.kind = ExpectKind::Regex;
      e.text = *pattern;
      e.regex = regex(element, *pattern);
    } else if (closed) {
      e.kind = ExpectKind::Closed;
    } else if (!IsBlankText(text)) {
      e.kind = ExpectKind::Literal;
      e.text = Trimmed(text);
    }
    return e;
  }

  Step step(const XmlElement& element) const {
    onlyAttributes(element, {"timeout", "when"});
    onlyElements(element);
    Step s;
    s.line = element.line;
    s.expect.line = element.line;
    if (element.attribute("timeout")) s.timeoutSeconds = number(element, "timeout", 0, 1, kMaxTimeoutSeconds);
    if (const std::string* when = element.attribute("when")) {
      const std::size_t equals = when->find('=');
      s.when = when->substr(0, equals);
      if (equals != std::string::npos) s.whenEquals = when->substr(equals + 1);
      placeholderName(element, s.when, "\"" + s.when + "\" in when=");
    }
    bool seenExpect = false;
    for (const XmlElement& child : element.children) {
      if (child.name == "send") {
        if (s.send) fail(child, "a second <send> in the step; a step sends once");
        s.send = send(child);
      } else if (child.name == "expect") {
        if (seenExpect) fail(child, "a second <expect> in the step; a step waits once");
        seenExpect = true;
        s.expect = expect(child);
      } else if (child.name == "capture") {
        Capture c{pattern(child, {"regex", "all"})};
        c.all = flag(child, "all");
        s.captures.push_back(std::move(c));
      } else if (child.name == "fail") {
        s.failures.push_back(FailRule{pattern(child, {"regex"})});
      } else if (child.name == "ports") {
        PortsRule r{pattern(child, {"regex", "name", "status"})};
        r.nameGroup = group(child, "name", 1, r.pattern);
        r.statusGroup = group(child, "status", 2, r.pattern);
        s.ports.push_back(std::move(r));
      } else if (child.name == "counters") {
        CountersRule r{pattern(child, {"regex", "port", "tx", "rx"})};
        r.portGroup = group(child, "port", 1, r.pattern);
        r.txGroup = group(child, "tx", 2, r.pattern);
        r.rxGroup = group(child, "rx", 3, r.pattern);
        s.counters.push_back(std::move(r));
      } else {
        fail(child, "unknown element <" + child.name + "> in <step>");
      }
    }
    return s;
  }

  const XmlDocument& m_doc;
};

}  // namespace

const std::vector<std::string>& PlaceholderNames() {
  static const std::vector<std::string> names = {
      "IpAddr",      "SourceFileName", "FileNameToSave", "ActiveImmediately", "TftpPort",
      "FtpPort",     "PortName",       "PortNames",      "HostName",          "UserName",
      "SessionName", "Workspace",      "Password",       "PrivilegedPassword"};
  return names;
}

bool IsSecretPlaceholder(const std::string& name) {
  return name == "Password" || name == "PrivilegedPassword";
}

TestCase TestCase::load(const std::string& path, const std::string& name) {
  const std::string shown = name.empty() ? path : name;
  return parse(ReadXmlFile(path, shown), shown);
}

TestCase TestCase::parse(const std::string& xml, const std::string& name) {
  TestCase tc;
  tc.m_name = name;
  tc.m_steps = StepReader(ParseXml(xml, name)).read();
  return tc;
}

bool TestCase::names(const std::string& placeholder) const {
  for (const Step& step : m_steps) {
    if (step.when == placeholder) return true;
    if (!step.send) continue;
    for (const SendPiece& piece : step.send->pieces) {
      if (piece.placeholder == placeholder) return true;
    }
  }
  return false;
}

}  // namespace vantor_agent
