#include "YamlSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace edc_host {

std::string ReadInputFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw InputError(path, 0, 0, "is a folder, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path, 0, 0, "cannot open the file");
  // Read in pieces up to the limit: a device or a pipe has no size to check first.
  std::string text;
  char buffer[64 * 1024];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxInputFileBytes)
      throw InputError(path, 0, 0,
                       "the file is larger than " + std::to_string(kMaxInputFileBytes / (1024 * 1024)) +
                           " MiB, the most an input file may hold");
  }
  if (in.bad()) throw InputError(path, 0, 0, "cannot read the file");
  return text;
}

YamlFile YamlFile::Load(const std::string& path) {
  YamlFile file;
  file.m_path = path;
  const std::string text = ReadInputFile(path);
  try {
    file.m_root = YAML::Load(text);
  } catch (const YAML::Exception& e) {
    throw InputError(path, e.mark.is_null() ? 0 : e.mark.line + 1, e.mark.is_null() ? 0 : e.mark.column + 1,
                     e.msg);
  }
  if (!file.m_root.IsDefined() || file.m_root.IsNull()) throw InputError(path, 0, 0, "the file is empty");
  if (!file.m_root.IsMap()) file.Fail(file.m_root, "expected a mapping at the top of the file");
  return file;
}

namespace {

void ExpandNode(const YamlFile& file, YAML::Node node, const Variables& variables) {
  if (node.IsScalar()) {
    const std::string& text = node.Scalar();
    if (text.find("${") == std::string::npos) return;
    try {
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
    const std::string key = kv.first.IsScalar() ? kv.first.Scalar() : std::string();
    bool known = false;
    std::string list;
    for (const char* a : allowed) {
      if (key == a) known = true;
      list += list.empty() ? a : std::string(", ") + a;
    }
    if (!known) Fail(kv.first, "unknown key \"" + key + "\" in " + where + " (known: " + list + ")");
  }
}

void YamlFile::RequireMap(const YAML::Node& node, const std::string& what) const {
  if (!node.IsMap()) Fail(node, what + ": expected a mapping");
}

void YamlFile::RequireSequence(const YAML::Node& node, const std::string& what) const {
  if (!node.IsSequence()) Fail(node, what + ": expected a list");
}

std::string YamlFile::Scalar(const YAML::Node& node, const std::string& what) const {
  if (!node.IsScalar()) Fail(node, what + ": expected a single value");
  return node.Scalar();
}

bool YamlFile::Bool(const YAML::Node& node, const std::string& what) const {
  if (!node.IsScalar()) Fail(node, what + ": expected true or false");
  bool value = false;
  if (!YAML::convert<bool>::decode(node, value))
    Fail(node, what + ": expected true or false, got \"" + node.Scalar() + "\"");
  return value;
}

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
