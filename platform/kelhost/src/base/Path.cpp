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
  const std::size_t end = a.find_last_not_of('/');
  // `a` made only of separators is the root.
  const std::size_t headSize = end == std::string::npos ? 0 : end + 1;
  const std::size_t start = b.find_first_not_of('/');
  const std::size_t tailStart = start == std::string::npos ? b.size() : start;
  // One allocation: paths are joined for every file the library looks at.
  std::string out;
  out.reserve(headSize + 1 + (b.size() - tailStart));
  out.append(a, 0, headSize).append(1, '/').append(b, tailStart, std::string::npos);
  return out;
}

std::string Path::Normalize(const std::string& path) {
  if (path.empty()) return path;
  const bool absolute = path[0] == '/';
  // Built in place, without a list of parts: every test case a mapping file names is normalised.
  std::string out;
  out.reserve(path.size() + 1);
  if (absolute) out += '/';
  const std::size_t base = out.size();
  std::size_t named = 0;  // parts at the end of `out` that a ".." takes away
  for (std::size_t i = 0; i <= path.size();) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    const std::size_t length = j - i;
    const char* part = path.data() + i;
    i = j + 1;
    if (length == 0 || (length == 1 && part[0] == '.')) continue;
    if (length == 2 && part[0] == '.' && part[1] == '.') {
      if (named > 0) {
        const std::size_t slash = out.rfind('/');
        out.resize(slash == std::string::npos || slash < base ? base : slash);
        --named;
        continue;
      }
      // Above the root is the root; a relative path keeps its leading "..".
      if (absolute) continue;
    } else {
      ++named;
    }
    if (out.size() > base) out += '/';
    out.append(part, length);
  }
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
