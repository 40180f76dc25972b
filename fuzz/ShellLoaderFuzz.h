#pragma once
// Shared by the shell's loader fuzz targets: the loaders read files, so each input is written to one
// private file first. A loader may refuse an input only with its own error type; anything else escaping
// (or a crash) is a finding.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

namespace edc_fuzz {

inline const std::string& InputPath() {
  static const std::string path = [] {
    std::string pattern = "/tmp/edc-loader-fuzz-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) std::abort();
    ::close(fd);
    return pattern;
  }();
  return path;
}

inline const std::string& WriteInput(const uint8_t* data, std::size_t size) {
  std::ofstream(InputPath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return InputPath();
}

// Runs `load`; `Refusal` is the loader's own error, the only exception it may throw.
template <typename Refusal, typename Load>
void ExpectOnlyRefusal(Load&& load) {
  try {
    load();
  } catch (const Refusal&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "loader threw something other than its error: %s\n", e.what());
    std::abort();
  }
}

}  // namespace edc_fuzz
