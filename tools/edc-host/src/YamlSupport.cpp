/*
 * Turns a YAML file into a tree whose errors can point at a place in the file. Loading reads the
 * text under a size limit, parses it and, when the parser fails, scans the same text again for a
 * more helpful cause and position. After that, variables can be expanded in place, and the
 * checking and converting methods read nodes, all reporting through Fail, which takes the position
 * from the node. Lines and columns count from 1, with 0 for unknown.
 */
#include "YamlSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "NearestNames.h"

namespace edc_host {

std::string ReadInputFile(const std::string& path, const std::string& role) {
  const std::string input = role.empty() ? path : role + " " + path;
  // An `error` of 0 means that there is no system reason to add to the message.
  const auto fail = [&](const std::string& problem, int error) {
    throw InputError(input, 0, 0,
                     problem + (error ? std::string(": ") + std::strerror(error) : std::string()));
  };
  std::error_code ec;
  // Checked before opening, because on some systems a folder opens as a stream and only the
  // reading fails.
  if (std::filesystem::is_directory(path, ec)) fail("is a folder, not a file", 0);
  // Cleared so that a value left by an earlier call is not reported as the reason.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot open the file", errno);
  // Read in pieces up to the limit: a device or a pipe has no size to check first.
  std::string text;
  char buffer[64 * 1024];
  // The last, short read sets the fail state but still delivers bytes, hence the gcount test. A
  // file of 100000 bytes comes as 65536 and then 34464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Tested after each piece, so the text passes the limit by at most one buffer before the read
    // is given up.
    if (text.size() > kMaxInputFileBytes)
      fail("the file is larger than " + std::to_string(kMaxInputFileBytes / (1024 * 1024)) +
               " MiB, the most an input file may hold",
           0);
  }
  if (in.bad()) fail("cannot read the file", errno);
  return text;
}

// Looks for causes in a fixed order: an unclosed bracket, then a tab in the indentation, then a
// known parser message put in other words. The first two give their own position instead of the
// parser's. With `line` 0 the whole text is scanned.
YamlProblem YamlProblemInWords(const std::string& text, int line, int column, const std::string& message) {
  // An opening bracket not closed before the error: the error is only where the parser gave up.
  std::vector<std::pair<char, std::pair<int, int>>> open;
  char quote = 0;
  int l = 1, c = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    ++c;
    // Stops just before the character at the error position, so a bracket standing there is not
    // counted.
    if (line && (l > line || (l == line && c >= column))) break;
    if (ch == '\n') {
      ++l;
      c = 0;
      if (quote == 0) continue;
    }
    if (quote) {
      if (ch == quote) quote = 0;
    } else if (ch == '"' || ch == '\'') {
      // A quote mark opens a quoted text only at the very start or after a blank, a bracket, a
      // comma or a colon, so the apostrophe in "don't" does not hide the brackets after it.
      if (i == 0 || std::string(" \t[{,:").find(text[i - 1]) != std::string::npos) quote = ch;
    } else if (ch == '#' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\n')) {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
    } else if (ch == '[' || ch == '{') {
      open.push_back({ch, {l, c}});
    } else if ((ch == ']' || ch == '}') && !open.empty()) {
      open.pop_back();
    }
  }
  if (!open.empty()) {
    const bool list = open.back().first == '[';
    return {
        open.back().second.first, open.back().second.second,
        std::string(list ? "this \"[\" is not closed with \"]\"" : "this \"{\" is not closed with \"}\"")};
  }
  // Else a tab in the indentation up to the error is its cause, whatever the parser made of it.
  int at = 1;
  for (std::size_t begin = 0; begin < text.size() && (line == 0 || at <= line); ++at) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::size_t indent = text.find_first_not_of(" \t", begin);
    const std::size_t tab = text.find('\t', begin);
    // `indent` is the first character that is neither space nor tab, so a tab after it is let
    // through. In "  \tkey: 1" the tab is at offset 2 and reported as column 3.
    if (tab < end && tab < indent)
      return {at, static_cast<int>(tab - begin) + 1, "a tab is not allowed in indentation; use spaces"};
    begin = end + 1;
  }
  static const std::pair<const char*, const char*> kWords[] = {
      {YAML::ErrorMsg::FLOW_END, "this closing bracket has no opening one"},
      {YAML::ErrorMsg::END_OF_SEQ,
       "the indentation does not match the list above; indent the entries of a list alike, with spaces"},
      {YAML::ErrorMsg::END_OF_MAP,
       "the indentation does not match the keys above; indent the keys of a mapping alike, with spaces"},
      {YAML::ErrorMsg::BLOCK_ENTRY, "a \"- \" list entry is not allowed here; put it under a key"},
      {YAML::ErrorMsg::MAP_VALUE, "a \": \" is not allowed here; quote a value that holds \": \""},
      {YAML::ErrorMsg::UNKNOWN_ANCHOR, "this alias names no anchor defined before it"},
  };
  // The texts are compared with yaml-cpp's own message constants; a message not in the table is
  // passed on unchanged.
  for (const auto& [parser, words] : kWords)
    if (message == parser) return {line, column, words};
  return {line, column, message};
}

YamlFile YamlFile::Load(const std::string& path, const std::string& role) {
  YamlFile file;
  file.m_path = path;
  const std::string text = ReadInputFile(path, role);
  try {
    file.m_root = YAML::Load(text);
  } catch (const YAML::Exception& e) {
    // yaml-cpp marks count from 0, hence the + 1; a null mark becomes 0 for unknown.
    const YamlProblem p = YamlProblemInWords(text, e.mark.is_null() ? 0 : e.mark.line + 1,
                                             e.mark.is_null() ? 0 : e.mark.column + 1, e.msg);
    throw InputError(path, p.line, p.column, p.text);
  }
  // An empty file parses to a null node, so this test must precede the mapping test to give the
  // clearer message.
  if (!file.m_root.IsDefined() || file.m_root.IsNull())
    throw InputError(role.empty() ? path : role + " " + path, 0, 0, "the file is empty");
  if (!file.m_root.IsMap()) file.Fail(file.m_root, "expected a mapping at the top of the file");
  return file;
}

namespace {

void ExpandNode(const YamlFile& file, YAML::Node node, const Variables& variables) {
  if (node.IsScalar()) {
    const std::string& text = node.Scalar();
    // "$${" contains "${" as well, so texts with only an escape still go on to Expand.
    if (text.find("${") == std::string::npos) return;
    try {
      // A YAML::Node is a handle to shared data, so assigning to this by-value parameter changes
      // the tree of the file itself.
      node = variables.Expand(text);
    } catch (const std::runtime_error& e) {
      file.Fail(node, e.what());
    }
  } else if (node.IsMap()) {
    for (auto kv : node) ExpandNode(file, kv.second, variables);
  } else if (node.IsSequence()) {
    for (auto item : node) ExpandNode(file, item, variables);
  }
}

}  // namespace

void YamlFile::ExpandVariables(const Variables& variables, std::initializer_list<const char*> skip) {
  // Names in `skip` are compared with top-level keys only; the same key deeper down is still
  // expanded.
  for (auto kv : m_root) {
    const bool skipped = kv.first.IsScalar() && std::any_of(skip.begin(), skip.end(), [&](const char* k) {
                           return kv.first.Scalar() == k;
                         });
    if (!skipped) ExpandNode(*this, kv.second, variables);
  }
}

void YamlFile::Fail(const YAML::Node& at, const std::string& problem) const {
  throw InputError(m_path, Line(at), Column(at), problem);
}

void YamlFile::CheckKeys(const YAML::Node& map, std::initializer_list<const char*> allowed,
                         const std::string& where) const {
  for (const auto& kv : map) {
    // A key that is itself a list or mapping is treated as an empty name, which is reported at its
    // position unless "" is allowed.
    const std::string key = kv.first.IsScalar() ? kv.first.Scalar() : std::string();
    bool known = false;
    std::string list;
    std::vector<std::string> names;
    for (const char* a : allowed) {
      if (key == a) known = true;
      list += list.empty() ? a : std::string(", ") + a;
      names.push_back(a);
    }
    if (!known)
      Fail(kv.first,
           "unknown key \"" + key + "\" in " + where + DidYouMean(key, names) + " (known: " + list + ")");
  }
}

void YamlFile::RequireMap(const YAML::Node& node, const std::string& what) const {
  if (!node.IsMap()) Fail(node, what + ": expected a mapping");
}

void YamlFile::RequireSequence(const YAML::Node& node, const std::string& what) const {
  if (!node.IsSequence()) Fail(node, what + ": expected a list");
}

std::string YamlFile::Scalar(const YAML::Node& node, const std::string& what) const {
  // A key without a value gives a null node, which is not a scalar and so fails here.
  if (!node.IsScalar()) Fail(node, what + ": expected a single value");
  return node.Scalar();
}

bool YamlFile::Bool(const YAML::Node& node, const std::string& what) const {
  if (!node.IsScalar()) Fail(node, what + ": expected true or false");
  bool value = false;
  // yaml-cpp's conversion also takes words such as yes, no, on and off.
  if (!YAML::convert<bool>::decode(node, value))
    Fail(node, what + ": expected true or false, got \"" + node.Scalar() + "\"");
  return value;
}

// A scalar gives one item and [1, 2] gives "1" and "2" with isList set. A null alone becomes one
// empty string, but a null or nested list as an entry is refused by Scalar. An empty list gives no
// items, so callers cannot count on a first one.
SourceValue YamlFile::Value(const YAML::Node& node, const std::string& what) const {
  SourceValue v;
  v.line = Line(node);
  v.column = Column(node);
  if (node.IsNull()) {
    v.items.push_back(std::string());
  } else if (node.IsScalar()) {
    v.items.push_back(node.Scalar());
  } else if (node.IsSequence()) {
    v.isList = true;
    for (const auto& item : node) v.items.push_back(Scalar(item, what + " entry"));
  } else {
    Fail(node, what + ": expected a value or a list of values");
  }
  return v;
}

}  // namespace edc_host
