#pragma once
// A fresh temporary folder, removed with its contents on destruction unless kept, and by the process-exit
// handlers when the process ends without destructors (a second signal). Not thread-safe.
#include <string>

namespace edc_host {

class TempDir {
 public:
  // Throws std::runtime_error when no folder can be made.
  explicit TempDir(const std::string& prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return m_path; }
  void Keep();

 private:
  std::string m_path;
  bool m_keep = false;
};

// Copies the folder `from` into `to` (made when missing), recursively. Throws std::runtime_error.
void CopyTree(const std::string& from, const std::string& to);

}  // namespace edc_host
