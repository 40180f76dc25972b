#pragma once
// Path texts with "/" as the separator. Pure text operations unless a name says it asks the file system.
#include <string>

namespace kel {
namespace framework {

// Static; thread-safe (GetAbsolutePath reads the working folder).
class Path {
 public:
  // Separator between the entries of a search list such as "PATH".
  static constexpr char kListSeparator = ':';

  // a + "/" + b with exactly one "/" between them, whatever separators either side brings; a leading "/" of
  // `b` joins, it does not make `b` absolute ("root" + "/x" is "root/x"). An empty side gives the other.
  static std::string JoinPath(const std::string& a, const std::string& b);
  // Absolute and lexically normal: relative paths are taken from the working folder; ".", ".." and repeated
  // separators are resolved in the text, links are not followed. Empty stays empty.
  static std::string GetAbsolutePath(const std::string& path);
  // "." and ".." and repeated separators resolved in the text; ".." that would climb above a relative
  // start is kept, above "/" is dropped. Trailing separators go.
  static std::string Normalize(const std::string& path);
  // Every "\" becomes "/".
  static std::string NormalizeSeparators(const std::string& path);

  // Text after the last "/" (all of it when there is none).
  static std::string GetFileName(const std::string& path);
  // File name without its extension.
  static std::string GetFileNameWithoutExtension(const std::string& path);
  // From the last "." of the file name on (".vxtc"); empty when the name has none or only a leading one.
  static std::string GetExtension(const std::string& path);
  // `path` with its extension replaced by `extension` (give it with its dot; empty removes it).
  static std::string ChangeExtension(const std::string& path, const std::string& extension);
  // Text before the last "/" ("/" for a file in the root); empty when there is no "/".
  static std::string GetDirectoryName(const std::string& path);
  static bool IsAbsolute(const std::string& path);

  // File-system questions; false on any error.
  static bool Exists(const std::string& path);
  static bool FileExists(const std::string& path);       // a regular file (links followed)
  static bool DirectoryExists(const std::string& path);  // a folder (links followed)
};

}  // namespace framework
}  // namespace kel
