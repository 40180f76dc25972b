#include "RawServer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace vantor_agent_test {

RawServer::RawServer(int backlog) {
  m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_listener, backlog) != 0 ||
      getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error(std::string("cannot listen on loopback: ") + std::strerror(errno));
  }
  m_port = ntohs(address.sin_port);
}

RawServer::~RawServer() {
  // A script still waiting for its connection (the test failed before it) wakes up without one.
  shutdown(m_listener, SHUT_RDWR);
  Join();
  for (int fd : m_fillers) ::close(fd);
  ::close(m_listener);
}

void RawServer::FillBacklog() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(m_port);
  for (int i = 0; i < 3; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    m_fillers.push_back(fd);
  }
  // The fillers' handshakes complete (or are dropped) at once on loopback.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

void RawServer::Serve(std::function<void(int fd)> script) {
  m_thread = std::thread([this, script = std::move(script)] {
    int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    script(fd);
    ::close(fd);
  });
}

void RawServer::Join() {
  if (m_thread.joinable()) m_thread.join();
}

void SendAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string ReceiveUntil(int fd, const std::string& needle, std::string seen) {
  char buffer[4096];
  while (seen.find(needle) == std::string::npos) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return seen;
}

}  // namespace vantor_agent_test
