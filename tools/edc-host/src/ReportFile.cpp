#include "ReportFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>

#include "InputError.h"
#include "kelhost/ProcessExit.h"

namespace edc_host {

namespace {

// The temporary files not yet renamed or removed, for the exit handler: a run ended by a signal leaves
// none behind.
std::mutex g_tempMutex;
std::set<std::string>& TempFiles() {
  static auto* files = new std::set<std::string>;  // outlives static destruction, as the handler may run late
  return *files;
}

void RemoveTempFiles() {
  std::lock_guard<std::mutex> lock(g_tempMutex);
  for (const std::string& path : TempFiles()) ::unlink(path.c_str());
  TempFiles().clear();
}

void Track(const std::string& path) {
  kel::framework::CProcessExit::Register(RemoveTempFiles);
  std::lock_guard<std::mutex> lock(g_tempMutex);
  TempFiles().insert(path);
}

void Untrack(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_tempMutex);
  TempFiles().erase(path);
}

[[noreturn]] void FailWithErrno() { throw std::runtime_error(std::strerror(errno)); }

// The file a path names: a symbolic link is followed, so that the file it points at is replaced (or made,
// for a link to nothing yet).
std::string Target(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved)) return resolved;
  const ssize_t n = ::readlink(path.c_str(), resolved, sizeof resolved - 1);
  if (n <= 0) return path;
  const std::string link(resolved, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
}

// ".NAME.tmp-PID-N" beside the target; the name is cut so that it stays a valid file name.
std::string TempName(const std::string& target, unsigned serial) {
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return dir + "." + name.substr(0, 200) + ".tmp-" + std::to_string(::getpid()) + "-" +
         std::to_string(serial);
}

}  // namespace

bool WholeFile::WrittenInPlace(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

WholeFile::WholeFile(const std::string& path) : m_target(Target(path)) {
  struct stat st {};
  const bool exists = ::stat(m_target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throw std::runtime_error("is a folder");
  // A file the user may not write is not replaced behind their back.
  if (exists && ::access(m_target.c_str(), W_OK) != 0) FailWithErrno();
  if (exists && !S_ISREG(st.st_mode)) {
    m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
    if (m_fd < 0) FailWithErrno();
    return;
  }
  static std::atomic<unsigned> serial{0};
  for (;;) {
    std::string temp = TempName(m_target, ++serial);
    m_fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd >= 0) {
      m_temp = std::move(temp);
      break;
    }
    if (errno != EEXIST) FailWithErrno();  // a name left by a killed process of the same id is passed over
  }
  Track(m_temp);
  // The file that replaces the previous one keeps its permissions, as a write in place would.
  if (exists) static_cast<void>(::fchmod(m_fd, st.st_mode & 07777) == 0);
}

WholeFile::~WholeFile() { Discard(); }

void WholeFile::Write(const std::string& text) {
  if (m_fd < 0) {
    errno = EBADF;
    FailWithErrno();
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) FailWithErrno();
    done += static_cast<std::size_t>(n);
  }
}

void WholeFile::Commit() {
  if (m_fd < 0) {
    errno = EBADF;
    FailWithErrno();
  }
  const int fd = m_fd;
  m_fd = -1;
  int error = 0;
  // A file must be on disk before it replaces one; a device has nothing to sync (fsync would say EINVAL).
  if (!m_temp.empty() && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && !m_temp.empty() && ::rename(m_temp.c_str(), m_target.c_str()) != 0) error = errno;
  if (error) {
    Discard();
    errno = error;
    FailWithErrno();
  }
  Untrack(m_temp);
  m_temp.clear();
}

void WholeFile::Discard() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (m_temp.empty()) return;
  ::unlink(m_temp.c_str());
  Untrack(m_temp);
  m_temp.clear();
}

ReportFile::ReportFile(const std::string& path) try : m_path(path), m_file(path) {
} catch (const std::runtime_error& e) {
  throw InputError(path, 0, 0, std::string("cannot write the report file: ") + e.what());
}

namespace {
// Pieces are gathered up to this size before they are written.
constexpr std::size_t kWriteChunk = 64 * 1024;
}  // namespace

void ReportFile::Fail(const std::string& why) {
  throw std::runtime_error("cannot write the report " + m_path + ": " + why);
}

void ReportFile::Write(const std::function<void(const Sink&)>& produce) {
  if (!m_open) Fail(std::strerror(EBADF));
  m_open = false;
  // What the file system said is named with the file; an exception of `produce` goes on as it is.
  const auto put = [&](const std::string& text) {
    try {
      m_file.Write(text);
    } catch (const std::runtime_error& e) {
      Fail(e.what());
    }
  };
  std::string pending;
  try {
    produce([&](const std::string& piece) {
      pending += piece;
      if (pending.size() < kWriteChunk) return;
      put(pending);
      pending.clear();
    });
    put(pending);
  } catch (...) {
    m_file.Discard();
    throw;
  }
  try {
    m_file.Commit();
  } catch (const std::runtime_error& e) {
    Fail(e.what());
  }
}

void ReportFile::Abandon() {
  m_open = false;
  m_file.Discard();
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  try {
    WholeFile file(path);
    file.Write(text);
    file.Commit();
  } catch (const std::exception& e) {
    throw std::runtime_error("cannot write " + path + ": " + e.what());
  }
}

void WriteWholeFile(const std::string& path, const std::function<void(const ReportFile::Sink&)>& produce) {
  StreamedFile file(path);
  produce([&](const std::string& piece) { file.Write(piece); });
  file.Commit();
}

StreamedFile::StreamedFile(const std::string& path) : m_path(path) {}

void StreamedFile::Fail(const std::exception& e) const {
  throw std::runtime_error("cannot write " + m_path + ": " + e.what());
}

void StreamedFile::Write(const std::string& text) {
  m_buffer += text;
  if (m_buffer.size() >= kWriteChunk) Flush();
}

void StreamedFile::Flush() {
  try {
    if (!m_file) m_file = std::make_unique<WholeFile>(m_path);
    m_file->Write(m_buffer);
  } catch (const std::exception& e) {
    Fail(e);
  }
  m_buffer.clear();
}

void StreamedFile::Commit() {
  Flush();
  try {
    m_file->Commit();
  } catch (const std::exception& e) {
    Fail(e);
  }
}

namespace {

// An unnamed file in `dir`; -1 with errno set when none can be made.
int UnnamedFile(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  // A file system without unnamed files: a name, taken away at once.
  std::string name = dir + "/.edc-spool-XXXXXX";
  const int named = ::mkostemp(&name[0], O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

}  // namespace

Spool::Spool(const std::string& output) : m_output(output) {}

Spool::~Spool() {
  if (m_fd >= 0) ::close(m_fd);
}

void Spool::Open() {
  std::string dir;
  if (WholeFile::WrittenInPlace(m_output)) {
    const char* tmp = std::getenv("TMPDIR");
    dir = tmp && *tmp ? tmp : "/tmp";
  } else {
    struct stat st {};
    const bool folder = ::stat(m_output.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const std::string target = folder ? m_output + "/x" : Target(m_output);
    const std::size_t slash = target.rfind('/');
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  }
  m_fd = UnnamedFile(dir);
  if (m_fd < 0) Fail(errno);
}

void Spool::Fail(int error) const {
  throw std::runtime_error("cannot write " + m_output + ": " + std::strerror(error));
}

void Spool::Write(const char* data, std::size_t size) {
  m_buffer.append(data, size);
  if (m_buffer.size() >= kWriteChunk) Flush();
}

void Spool::WriteString(const std::string& text) {
  WriteValue(static_cast<uint32_t>(text.size()));
  Write(text);
}

void Spool::Flush() {
  if (m_fd < 0) Open();
  std::size_t done = 0;
  while (done < m_buffer.size()) {
    const ssize_t n =
        ::pwrite(m_fd, m_buffer.data() + done, m_buffer.size() - done, static_cast<off_t>(m_size + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(n == 0 ? ENOSPC : errno);
    done += static_cast<std::size_t>(n);
  }
  m_size += done;
  m_buffer.clear();
}

void Spool::ReadAll(const std::function<void(const char*, std::size_t)>& piece) {
  Reader reader(*this);
  std::string chunk(kWriteChunk, '\0');
  for (uint64_t at = 0; at < m_size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(chunk.size(), m_size - at));
    if (!reader.Read(&chunk[0], want)) break;
    piece(chunk.data(), want);
    at += want;
  }
  if (!m_buffer.empty()) piece(m_buffer.data(), m_buffer.size());
}

Spool::Reader::Reader(Spool& spool) : m_spool(spool) {}

bool Spool::Reader::Read(void* data, std::size_t size) {
  char* out = static_cast<char*>(data);
  while (size > 0) {
    if (m_at == m_chunk.size() && !m_inBuffer) {
      m_offset += m_chunk.size();
      if (m_offset >= m_spool.m_size) {
        // What is on disk is read; the rest is still in the buffer.
        m_inBuffer = true;
        m_at = 0;
        continue;
      }
      m_chunk.resize(static_cast<std::size_t>(std::min<uint64_t>(kWriteChunk, m_spool.m_size - m_offset)));
      std::size_t got = 0;
      while (got < m_chunk.size()) {
        const ssize_t n =
            ::pread(m_spool.m_fd, &m_chunk[got], m_chunk.size() - got, static_cast<off_t>(m_offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) m_spool.Fail(n == 0 ? EIO : errno);
        got += static_cast<std::size_t>(n);
      }
      m_at = 0;
    }
    const std::string& from = m_inBuffer ? m_spool.m_buffer : m_chunk;
    if (m_at == from.size()) return false;
    const std::size_t take = std::min(size, from.size() - m_at);
    std::memcpy(out, from.data() + m_at, take);
    out += take;
    m_at += take;
    size -= take;
  }
  return true;
}

bool Spool::Reader::ReadString(std::string& text) {
  uint32_t size = 0;
  if (!Read(&size, sizeof size)) return false;
  text.resize(size);
  return size == 0 || Read(&text[0], size);
}

}  // namespace edc_host
