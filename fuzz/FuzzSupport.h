#pragma once
// What the fuzz targets share: quiet logging, a scratch folder of the process, whole-file writes, and a
// stop that libFuzzer reports as a crash with the broken property named.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "kelhost/Logger.h"

namespace edc_fuzz {

// Logging stays on (its lines are part of the code under test) but writes nothing.
inline void QuietLogging() {
  kel::framework::BLLLoggerFactory* factory = kel::framework::BLLLoggerFactory::GetInstance();
  factory->SetConsoleEnabled(false);
  factory->SetGlobalLevel(kel::framework::LogLevel::Debug);
}

// A folder of this process under /tmp, made on first use.
inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    std::string pattern = "/tmp/edc-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return dir;
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

[[noreturn]] inline void Broken(const std::string& property) {
  std::fprintf(stderr, "property broken: %s\n", property.c_str());
  std::abort();
}

}  // namespace edc_fuzz
