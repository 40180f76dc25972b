#include "CommitCutProxy.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace edc_results_pg_test {

namespace {

sockaddr_un Address(const std::string& dir) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s/.s.PGSQL.5432", dir.c_str());
  return a;
}

bool ReadAll(int fd, char* data, std::size_t n) {
  for (std::size_t at = 0; at < n;) {
    const ssize_t got = ::read(fd, data + at, n - at);
    if (got <= 0) return false;
    at += static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const char* data, std::size_t n) {
  for (std::size_t at = 0; at < n;) {
    const ssize_t put = ::write(fd, data + at, n - at);
    if (put <= 0) return false;
    at += static_cast<std::size_t>(put);
  }
  return true;
}

uint32_t Length(const char* p) {
  uint32_t n;
  std::memcpy(&n, p, 4);
  return ntohl(n);
}

}  // namespace

CommitCutProxy::CommitCutProxy(const std::string& dir, const std::string& serverDir, int cutAt)
    : m_server(serverDir), m_cutAt(cutAt) {
  std::filesystem::create_directories(dir);
  m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un a = Address(dir);
  if (::bind(m_listen, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0)
    throw std::runtime_error("cannot listen in " + dir + ": " + std::strerror(errno));
  m_acceptor = std::thread([this] { Accept(); });
}

CommitCutProxy::~CommitCutProxy() {
  m_stop = true;
  ::shutdown(m_listen, SHUT_RDWR);
  m_acceptor.join();
  ::close(m_listen);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int fd : m_fds) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& t : m_threads) t.join();
  for (int fd : m_fds) ::close(fd);
}

void CommitCutProxy::Accept() {
  while (!m_stop) {
    pollfd p{m_listen, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fds.push_back(client);
    m_threads.emplace_back([this, client] { Serve(client); });
  }
}

// Client to server here, message by message; server to client in a thread of its own.
void CommitCutProxy::Serve(int client) {
  const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fds.push_back(server);
  }
  const sockaddr_un a = Address(m_server);
  if (::connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    ::shutdown(client, SHUT_RDWR);
    return;
  }
  std::atomic<bool> cutNext{false};
  std::thread back([&] {
    char buf[8192];
    for (ssize_t n; (n = ::read(server, buf, sizeof buf)) > 0;) {
      // The server has answered the COMMIT: the client is not told.
      if (cutNext) break;
      if (!WriteAll(client, buf, static_cast<std::size_t>(n))) break;
    }
    ::shutdown(client, SHUT_RDWR);
    ::shutdown(server, SHUT_RDWR);
  });
  // The startup packet has no type byte; an SSL or GSS request comes before it.
  bool startup = true;
  for (;;) {
    char head[5];
    const std::size_t headSize = startup ? 4 : 5;
    if (!ReadAll(client, head, headSize)) break;
    const uint32_t length = Length(head + headSize - 4);
    if (length < 4 || length > (1u << 26)) break;
    std::string body(length - 4, '\0');
    if (!ReadAll(client, &body[0], body.size())) break;
    if (startup) {
      const uint32_t code = body.size() >= 4 ? Length(body.data()) : 0;
      startup = code == 80877103 || code == 80877104;  // SSLRequest, GSSENCRequest
    } else if (head[0] == 'Q' && body.rfind("COMMIT", 0) == 0 && ++m_commits == m_cutAt) {
      m_cut = true;
      cutNext = true;
    }
    if (!WriteAll(server, head, headSize) || !WriteAll(server, body.data(), body.size())) break;
  }
  ::shutdown(server, SHUT_RDWR);
  ::shutdown(client, SHUT_RDWR);
  back.join();
}

}  // namespace edc_results_pg_test
