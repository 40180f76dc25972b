#pragma once
// Reading the shell's YAML files with positions: every error names the file, the line and the column of
// the node at fault. Stateless helpers; a YamlFile keeps the file name for its errors.
#include <yaml-cpp/yaml.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "InputError.h"
#include "Variables.h"

namespace edc_host {

// Input files larger than this are refused: they are hand-written, and a device like /dev/zero would
// otherwise be read until memory runs out.
constexpr std::size_t kMaxInputFileBytes = 16u * 1024 * 1024;

// The whole file; throws InputError for a folder, an unreadable file or one over kMaxInputFileBytes, with
// the system's reason. `role` ("project", "sequence", "scenario") says which input the file is.
std::string ReadInputFile(const std::string& path, const std::string& role = std::string());

// A value given in a file, with where it stands.
struct SourceValue {
  std::vector<std::string> items;  // one item for a scalar, one per entry for a list
  bool isList = false;
  int line = 0;
  int column = 0;
};

// A parser error said in words: a tab in the indentation, a bracket left open (where it opens), bad
// indentation; `line` and `column` are the parser's (1-based, 0 when unknown).
struct YamlProblem {
  int line;
  int column;
  std::string text;
};
YamlProblem YamlProblemInWords(const std::string& text, int line, int column, const std::string& message);

class YamlFile {
 public:
  // Throws InputError for a missing, unreadable or malformed file, or one whose top is not a mapping.
  static YamlFile Load(const std::string& path, const std::string& role = std::string());

  const std::string& Path() const { return m_path; }
  const YAML::Node& Root() const { return m_root; }

  // Expands the variables in every value of the file (not in keys), and in none below the top-level keys
  // of `skip`. Throws InputError at the value.
  void ExpandVariables(const Variables& variables, std::initializer_list<const char*> skip = {});

  [[noreturn]] void Fail(const YAML::Node& at, const std::string& problem) const;
  // Fails on a key outside `allowed`.
  void CheckKeys(const YAML::Node& map, std::initializer_list<const char*> allowed,
                 const std::string& where) const;
  // The node must be of that kind; `what` names it in the error.
  void RequireMap(const YAML::Node& node, const std::string& what) const;
  void RequireSequence(const YAML::Node& node, const std::string& what) const;
  std::string Scalar(const YAML::Node& node, const std::string& what) const;
  bool Bool(const YAML::Node& node, const std::string& what) const;
  // A scalar or a list of scalars.
  SourceValue Value(const YAML::Node& node, const std::string& what) const;

  static int Line(const YAML::Node& node) { return node.Mark().is_null() ? 0 : node.Mark().line + 1; }
  static int Column(const YAML::Node& node) { return node.Mark().is_null() ? 0 : node.Mark().column + 1; }

 private:
  std::string m_path;
  YAML::Node m_root;
};

}  // namespace edc_host
