/*
 * Holds one descriptor open from construction until a completed Write or Abandon, whichever comes
 * first, and records whether the path existed so that Abandon can undo the creation.
 */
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
  // Has to precede the open, since O_CREAT makes the path exist; O_TRUNC is left out so that old
  // content survives until Write.
  m_existed = ::stat(path.c_str(), &st) == 0;
  if (m_existed && S_ISDIR(st.st_mode))
    throw InputError(path, 0, 0, "cannot write the report file: is a folder");
  m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (m_fd < 0)
    throw InputError(path, 0, 0, std::string("cannot write the report file: ") + std::strerror(errno));
}

ReportFile::~ReportFile() { Abandon(); }

void ReportFile::Write(const std::string& text) {
  auto fail = [this](const char* what) {
    throw std::runtime_error("cannot write the report " + m_path + ": " + what + std::strerror(errno));
  };
  if (m_fd < 0) {
    errno = EBADF;
    fail("");
  }
  m_written = true;
  struct stat st {};
  // Devices and pipes have nothing to cut; a regular file loses what an earlier run left in it.
  if (::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(m_fd, 0) != 0) fail("");
  if (S_ISREG(st.st_mode)) ::lseek(m_fd, 0, SEEK_SET);
  std::size_t done = 0;
  // write may take only part: of 10 bytes, 4 taken leaves 6 for the next round.
  while (done < text.size()) {
    const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("");
    done += static_cast<std::size_t>(n);
  }
  // Cleared before close so that the destructor cannot close the same number twice, even when
  // close fails.
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) fail("closing: ");
}

void ReportFile::Abandon() {
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
  if (!m_existed && !m_written) ::unlink(m_path.c_str());
}

}  // namespace edc_host
