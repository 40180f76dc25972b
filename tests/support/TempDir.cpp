/*
 * Gives a test its own folder on disk, made in the constructor and deleted in the destructor, with
 * the other methods resolving their relative paths below it.
 */
#include "support/TempDir.h"

#include <errno.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace edc_test_support {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TempDir::TempDir() {
  // The pattern must end in six X's, which mkdtemp overwrites in place with the unique part;
  // afterwards the string is the real path.
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(program_invocation_short_name) + "-XXXXXX"))
          .string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary folder " + pattern + ": " + std::strerror(errno));
  m_root = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failed removal without throwing a filesystem error out
  // of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(m_root, ec);
}

std::string TempDir::Path(const std::string& rel) const { return rel.empty() ? m_root : m_root + "/" + rel; }

std::string TempDir::Write(const std::string& rel, const std::string& text) const {
  const std::string full = Path(rel);
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  // The unnamed stream closes at the end of this statement, so the text is written out before the
  // path is returned.
  std::ofstream(full, std::ios::binary) << text;
  return full;
}

std::string TempDir::MakeDir(const std::string& rel) const {
  const std::string full = Path(rel);
  std::filesystem::create_directories(full);
  return full;
}

}  // namespace edc_test_support
