/*
 * Path handling on plain strings with '/' as the separator, plus checks that ask the file system.
 * Joining, normalising and taking paths apart work on the text alone, while GetAbsolutePath may
 * read the working directory and the existence checks call stat, which follows symbolic links. A
 * backslash is an ordinary character until NormalizeSeparators converts it.
 */
#include "kelhost/Path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kel {
namespace framework {

std::string Path::JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  // Slashes at the seam collapse into one: "a//" and "/b" give "a/b", and "/" with "b" gives "/b"
  // because the head is empty.
  std::size_t end = a.find_last_not_of('/');
  // `a` made only of separators is the root.
  std::string head = end == std::string::npos ? std::string() : a.substr(0, end + 1);
  std::size_t start = b.find_first_not_of('/');
  std::string tail = start == std::string::npos ? std::string() : b.substr(start);
  return head + "/" + tail;
}

// Uses the parts as a stack: for "/a/./b/../c" it pushes a, skips ".", pushes b, pops it at ".."
// and pushes c, giving "/a/c". Links are not resolved, so ".." after a symbolic link may name
// another place than the kernel would reach.
std::string Path::Normalize(const std::string& path) {
  if (path.empty()) return path;
  const bool absolute = path[0] == '/';
  std::vector<std::string> parts;
  std::size_t i = 0;
  // After a trailing slash i equals the size; the part is then empty and skipped, and i moves past
  // the end.
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part.empty() || part == ".") {
      // skip
    } else if (part == "..") {
      // Only a real name is cancelled. A relative "../../a" keeps both steps, while "/../a"
      // becomes "/a" because the root has no parent.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  // A relative path that cancels out, such as "a/..", means the current directory.
  if (out.empty()) out = ".";
  return out;
}

std::string Path::GetAbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  if (IsAbsolute(path)) return Normalize(path);
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // Only ERANGE means the buffer was too small. Any other error, or failure with a buffer above
    // 1 MiB, gives up and returns the path normalised but still relative.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return Normalize(path);
    buffer.resize(buffer.size() * 2);
  }
  return Normalize(JoinPath(buffer.data(), path));
}

std::string Path::NormalizeSeparators(const std::string& path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string Path::GetFileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Path::GetExtension(const std::string& path) {
  const std::string name = GetFileName(path);
  const std::size_t dot = name.rfind('.');
  // A leading dot marks a hidden file, so ".profile" has no extension; "a.tar.gz" yields ".gz".
  if (dot == std::string::npos || dot == 0) return std::string();
  return name.substr(dot);
}

std::string Path::GetFileNameWithoutExtension(const std::string& path) {
  const std::string name = GetFileName(path);
  return name.substr(0, name.size() - GetExtension(name).size());
}

std::string Path::ChangeExtension(const std::string& path, const std::string& extension) {
  // The new extension is appended as given and must bring its own dot: "a/b.txt" with ".log" gives
  // "a/b.log".
  return path.substr(0, path.size() - GetExtension(path).size()) + extension;
}

std::string Path::GetDirectoryName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool Path::IsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool Path::Exists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool Path::FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Path::DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace framework
}  // namespace kel
