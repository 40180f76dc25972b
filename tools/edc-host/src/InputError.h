#pragma once
// A bad input file or option. The text names the file, the line and the problem ("file:line:column:
// problem"); the shell prints it and exits with status 2.
#include <stdexcept>
#include <string>

#include "Printable.h"

namespace edc_host {

class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string& text) : std::runtime_error(text) {}
  // `line` and `column` are 1-based; 0 leaves them out.
  InputError(const std::string& file, int line, int column, const std::string& problem)
      : std::runtime_error(Format(file, line, column, problem)) {}

  static std::string Format(const std::string& file, int line, int column, const std::string& problem) {
    std::string text = file;
    if (line > 0) text += ":" + std::to_string(line);
    if (line > 0 && column > 0) text += ":" + std::to_string(column);
    return Printable(text + ": " + problem);
  }
};

}  // namespace edc_host
