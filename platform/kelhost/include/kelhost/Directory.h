#pragma once
// Folder listing and creation.
#include <string>
#include <vector>

namespace kel {
namespace framework {

// An instance lists one folder, in the order the file system gives, without "." and ".."; use it from one
// thread. The static helpers are thread-safe.
class CDirectory {
 public:
  CDirectory() = default;
  ~CDirectory();
  CDirectory(const CDirectory&) = delete;
  CDirectory& operator=(const CDirectory&) = delete;

  // Starts a listing (closing any earlier one); false when the folder cannot be opened.
  bool Open(const std::string& path);
  // The next entry's name (not a path); false at the end or when nothing is open.
  bool GetNextFileName(std::string& name);
  void Close();
  bool IsOpen() const { return m_dir != nullptr; }

  static bool Exists(const std::string& path);
  // Creates the folder and any missing parents. True when it exists afterwards; `error` gets the reason
  // otherwise.
  static bool Create(const std::string& path, std::string* error = nullptr);
  // Entry names sorted by name; empty when the folder cannot be listed.
  static std::vector<std::string> List(const std::string& path);

 private:
  void* m_dir = nullptr;  // DIR*
};

}  // namespace framework
}  // namespace kel
