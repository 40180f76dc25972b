#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when its owner goes,
// and the file helpers the suites write their inputs and read their outputs with.
#include <string>

namespace edc_test_support {

// The whole content of the file at `path`; empty when it cannot be read.
std::string ReadFile(const std::string& path);

class TempDir {
 public:
  // Named after the test program, so that a folder left behind by a killed run says whose it is.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Root() const { return m_root; }
  // `rel` below the root; the root itself for "".
  std::string Path(const std::string& rel) const;
  // Writes `text` to `rel`, creating its folders; returns the full path.
  std::string Write(const std::string& rel, const std::string& text) const;
  // Creates `rel` with its parents; returns the full path.
  std::string MakeDir(const std::string& rel) const;
  std::string Read(const std::string& rel) const { return ReadFile(Path(rel)); }

 private:
  std::string m_root;
};

}  // namespace edc_test_support
