/*
 * Wraps a POSIX directory stream for listing and uses Boost.Filesystem for creating folders. Open
 * must succeed before GetNextFileName yields names one at a time; Close or the destructor ends the
 * stream, and List runs that whole cycle on a local object.
 */
#include "kelhost/Directory.h"

#include <dirent.h>

#include <algorithm>
#include <boost/filesystem.hpp>

#include "kelhost/Path.h"

namespace kel {
namespace framework {

CDirectory::~CDirectory() { Close(); }

bool CDirectory::Open(const std::string& path) {
  Close();
  if (path.empty()) return false;
  m_dir = ::opendir(path.c_str());
  return m_dir != nullptr;
}

bool CDirectory::GetNextFileName(std::string& name) {
  if (m_dir == nullptr) return false;
  while (dirent* entry = ::readdir(static_cast<DIR*>(m_dir))) {
    const std::string entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    name = entryName;
    return true;
  }
  return false;
}

void CDirectory::Close() {
  if (m_dir != nullptr) {
    ::closedir(static_cast<DIR*>(m_dir));
    m_dir = nullptr;
  }
}

bool CDirectory::Exists(const std::string& path) { return Path::DirectoryExists(path); }

bool CDirectory::Create(const std::string& path, std::string* error) {
  if (path.empty()) {
    if (error != nullptr) *error = "cannot create folder: empty path";
    return false;
  }
  boost::system::error_code ec;
  boost::filesystem::create_directories(path, ec);
  // Success is judged by the folder being there, not by ec, so a folder that already existed
  // counts; ec only supplies the error text.
  if (Path::DirectoryExists(path)) return true;
  if (error != nullptr) {
    *error = "cannot create folder \"" + path + "\": " + (ec ? ec.message() : "a file is in the way");
  }
  return false;
}

std::vector<std::string> CDirectory::List(const std::string& path) {
  std::vector<std::string> names;
  CDirectory dir;
  if (!dir.Open(path)) return names;
  std::string name;
  while (dir.GetNextFileName(name)) names.push_back(name);
  // readdir promises no particular order; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace framework
}  // namespace kel
