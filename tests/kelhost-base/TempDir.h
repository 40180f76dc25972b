/*
 * The constructor claims a unique folder, Write fills it and hands back full file paths, and the
 * destructor deletes the tree, so the object must outlive the use of those paths.
 */
#pragma once
// A fresh folder per test, removed with everything in it afterwards.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kelhost_test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelhost-base-XXXXXX").string();
    // mkdtemp replaces the X characters in place and returns a pointer into the pattern, so the
    // name is copied to the member before the pattern goes away.
    char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = made;
  }
  ~TempDir() {
    // Passing an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  // A copy would delete the folder while the other object still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return m_path; }
  std::string Write(const std::string& name, const std::string& content) const {
    const std::string file = m_path + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the path is returned.
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

 private:
  std::string m_path;
};

}  // namespace kelhost_test
