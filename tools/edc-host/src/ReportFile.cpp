#include "ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "InputError.h"

namespace edc_host {

ReportFile::ReportFile(const std::string& path) : m_path(path) {
  struct stat st {};
  m_existed = ::stat(path.c_str(), &st) == 0;
  if (m_existed && S_ISDIR(st.st_mode))
    throw InputError(path, 0, 0, "cannot write the report file: is a folder");
  m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (m_fd < 0)
    throw InputError(path, 0, 0, std::string("cannot write the report file: ") + std::strerror(errno));
}

ReportFile::~ReportFile() { Abandon(); }

namespace {
// Pieces are gathered up to this size before they are written.
constexpr std::size_t kWriteChunk = 64 * 1024;
}  // namespace

void ReportFile::Fail(const char* what) {
  throw std::runtime_error("cannot write the report " + m_path + ": " + what + std::strerror(errno));
}

void ReportFile::WriteAll(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("");
    done += static_cast<std::size_t>(n);
  }
}

void ReportFile::Write(const std::function<void(const Sink&)>& produce) {
  if (m_fd < 0) {
    errno = EBADF;
    Fail("");
  }
  m_written = true;
  struct stat st {};
  // Devices and pipes have nothing to cut; a regular file loses what an earlier run left in it.
  const bool regular = ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular && ::ftruncate(m_fd, 0) != 0) Fail("");
  if (regular) ::lseek(m_fd, 0, SEEK_SET);
  std::string pending;
  try {
    produce([&](const std::string& piece) {
      pending += piece;
      if (pending.size() < kWriteChunk) return;
      WriteAll(pending);
      pending.clear();
    });
    WriteAll(pending);
  } catch (...) {
    // What cut the text short is the error to report; a failed cut would only hide it.
    if (regular) static_cast<void>(::ftruncate(m_fd, 0) == 0);
    m_written = false;
    Abandon();
    throw;
  }
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) Fail("closing: ");
}

void ReportFile::Abandon() {
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
  if (!m_existed && !m_written) ::unlink(m_path.c_str());
}

}  // namespace edc_host
