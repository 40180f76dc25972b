#pragma once
// A recorded test case (.vxtc) as the agent runs it: the <steps> of the file, checked whole when it is
// loaded (elements, attributes, regular expressions, placeholders), so a bad file fails before anything
// is sent. The language is described in docs/test-cases.md. A TestCase is a plain value, read once and
// then only looked at; one may be shared between threads.
#include <optional>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "testcase/XmlTree.h"

namespace vantor_agent {

// A test case that cannot be read or breaks the language; the text names the file and the line.
using TestCaseError = XmlError;

// The placeholders a send may name, and those whose values are secrets.
const std::vector<std::string>& PlaceholderNames();
bool IsSecretPlaceholder(const std::string& name);

// A send text in pieces: literal text, or a placeholder to fill in.
struct SendPiece {
  std::string literal;
  std::string placeholder;  // empty for literal text
  bool shellWord = false;   // ${NAME:sh}: the value as one POSIX shell word
};

struct Send {
  int line = 0;
  std::vector<SendPiece> pieces;
  bool secret = false;  // secret="true"; a secret placeholder makes a send secret too (see Runner)
  bool lineEnd = true;
};

enum class ExpectKind {
  Prompt,   // <expect/>: the output ends with one of the session profile's prompts
  Literal,  // <expect>TEXT</expect>: the output ends with TEXT
  Regex,    // <expect regex="RE"/>: RE found anywhere in the output
  Closed,   // <expect closed="true"/>: the device closes the connection
};

struct Expect {
  int line = 0;  // the step's line when the step has no <expect>
  ExpectKind kind = ExpectKind::Prompt;
  std::string text;  // the literal, or the regex as written
  boost::regex regex;
};

// The regular expression of a <capture>, <fail>, <ports> or <counters>, as written, and its line.
struct Pattern {
  int line = 0;
  std::string text;
  boost::regex regex;
};

struct Capture {
  Pattern pattern;
  bool all = false;
};

// <fail regex="RE"/>: RE found in the output fails the test case with the line it was found in.
struct FailRule {
  Pattern pattern;
};

struct PortsRule {
  Pattern pattern;
  unsigned nameGroup = 1;
  unsigned statusGroup = 2;
};

struct CountersRule {
  Pattern pattern;
  unsigned portGroup = 1;
  unsigned txGroup = 2;
  unsigned rxGroup = 3;
};

struct Step {
  int line = 0;
  std::optional<unsigned> timeoutSeconds;  // none: the runner's default
  // when="NAME": the step runs only when the placeholder's value is not empty; when="NAME=VALUE": only
  // when it is VALUE.
  std::string when;
  std::optional<std::string> whenEquals;
  std::optional<Send> send;
  Expect expect;
  std::vector<FailRule> failures;
  std::vector<Capture> captures;
  std::vector<PortsRule> ports;
  std::vector<CountersRule> counters;
};

class TestCase {
 public:
  // Reads the file at `path`; `name` is how texts call it (the path when empty). Throws TestCaseError.
  static TestCase load(const std::string& path, const std::string& name = std::string());
  // Reads a test case from its text.
  static TestCase parse(const std::string& xml, const std::string& name);

  const std::string& name() const { return m_name; }
  const std::vector<Step>& steps() const { return m_steps; }
  // Whether a send or a step's condition names the placeholder.
  bool names(const std::string& placeholder) const;

 private:
  std::string m_name;
  std::vector<Step> m_steps;
};

}  // namespace vantor_agent
