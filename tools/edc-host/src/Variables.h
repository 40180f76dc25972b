#pragma once
// "${NAME}" in a value of the project or sequence file: the run's data folder ("${dataDir}", so a file can
// name paths in the library the run uses), a variable of the command line (--var NAME=VALUE) or of the
// sequence's `variables:` map; the command line wins. "$${" writes a literal "${". A name that stands for
// nothing is an input error, so a typing slip never reaches a device as text.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace edc_host {

// Letters, digits and "_", not beginning with a digit.
bool IsVariableName(const std::string& name);

class Variables {
 public:
  static constexpr const char* kDataDir = "dataDir";

  // Adds a variable unless one of that name is there already: the first to give a name wins.
  void Add(const std::string& name, const std::string& value);
  bool Has(const std::string& name) const;

  // `text` with every "${NAME}" replaced and every "$${" made "${". Throws std::runtime_error with the
  // problem (an unknown name, with the known ones; a "${" without its "}").
  std::string Expand(const std::string& text) const;

 private:
  std::vector<std::pair<std::string, std::string>> m_values;  // in the order given
};

}  // namespace edc_host
