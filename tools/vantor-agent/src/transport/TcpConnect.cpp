#include "transport/TcpConnect.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace vantor_agent {

namespace {

struct AddrInfoFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoFree>;

// A name lookup has no time-out of its own, so it runs on a thread of its own that the caller stops
// waiting for at the deadline; the thread finishes later and frees what it found.
struct Lookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  int status = 0;
  AddrInfoList result;
};

addrinfo Hints(int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = flags;
  return hints;
}

AddrInfoList Resolve(const std::string& host, uint16_t port, Clock::time_point deadline,
                     Clock::time_point start) {
  const std::string service = std::to_string(port);
  addrinfo* found = nullptr;
  // An address needs no lookup, and most devices are given by address.
  addrinfo numeric = Hints(AI_NUMERICHOST | AI_NUMERICSERV);
  int status = getaddrinfo(host.c_str(), service.c_str(), &numeric, &found);
  if (status == 0) return AddrInfoList(found);

  auto lookup = std::make_shared<Lookup>();
  std::thread([lookup, host, service] {
    addrinfo hints = Hints(AI_NUMERICSERV);
    addrinfo* list = nullptr;
    int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    std::lock_guard<std::mutex> lock(lookup->mutex);
    lookup->status = rc;
    lookup->result.reset(rc == 0 ? list : nullptr);
    lookup->finished = true;
    lookup->done.notify_all();
  }).detach();

  std::unique_lock<std::mutex> lock(lookup->mutex);
  if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; })) {
    throw ChannelError("looking up host " + PrintableText(host) + " timed out after " +
                       SecondsText(deadline - start) + " s");
  }
  if (lookup->status == EAI_NONAME || lookup->status == EAI_NODATA || lookup->status == EAI_FAIL ||
      (lookup->status == 0 && !lookup->result)) {
    throw ChannelError("host " + PrintableText(host) + " not found");
  }
  if (lookup->status != 0) {
    throw ChannelError("host " + PrintableText(host) +
                       " could not be looked up: " + gai_strerror(lookup->status));
  }
  return std::move(lookup->result);
}

// 0 when connected, else the errno of the failure; ETIMEDOUT also when the deadline passed.
int ConnectOne(const addrinfo& address, Clock::time_point deadline, UniqueFd& out) {
  UniqueFd fd(
      socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol));
  if (fd.get() < 0) return errno;
  if (connect(fd.get(), address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return errno;
    if ((WaitFd(fd.get(), POLLOUT, deadline) & (POLLOUT | POLLERR | POLLHUP)) == 0) return ETIMEDOUT;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    if (error != 0) return error;
  }
  // Commands are short writes that wait for an answer.
  int one = 1;
  setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  out = std::move(fd);
  return 0;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

void UniqueFd::reset(int fd) noexcept {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = fd;
}

UniqueFd ConnectTcp(const std::string& host, uint16_t port, Clock::time_point deadline) {
  const auto start = Clock::now();
  if (host.empty()) throw ChannelError("no host name or address is configured");
  AddrInfoList addresses = Resolve(host, port, deadline, start);
  // The most telling failure wins when a name has several addresses: a refusal says more than no route.
  int failure = 0;
  for (const addrinfo* address = addresses.get(); address != nullptr; address = address->ai_next) {
    UniqueFd fd;
    int error = ConnectOne(*address, deadline, fd);
    if (error == 0) return fd;
    if (failure == 0 || error == ECONNREFUSED) failure = error;
    if (Clock::now() >= deadline) break;
  }
  switch (failure) {
    case ECONNREFUSED:
      throw ChannelError("connection refused");
    case EHOSTUNREACH:
    case ENETUNREACH:
      throw ChannelError("no route to host");
    case ETIMEDOUT:
      throw ChannelError("connection to " + EndpointText(host, port) + " timed out after " +
                         SecondsText(deadline - start) + " s");
    default:
      throw ChannelError("connection to " + EndpointText(host, port) + " failed: " + std::strerror(failure));
  }
}

short WaitFd(int fd, short events, Clock::time_point until) {
  for (;;) {
    // Rounded up: a wait that ends early would only spin.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    int timeout = static_cast<int>(std::clamp<int64_t>(left.count(), 0, 60000));
    pollfd entry{fd, events, 0};
    int rc = poll(&entry, 1, timeout);
    if (rc > 0) return entry.revents;
    if (rc < 0 && errno != EINTR) return POLLERR;
    if (Clock::now() >= until) return 0;
  }
}

std::string EndpointText(const std::string& host, uint16_t port) {
  const std::string shown = PrintableText(host);
  if (host.find(':') != std::string::npos) return "[" + shown + "]:" + std::to_string(port);
  return shown + ":" + std::to_string(port);
}

std::string SecondsText(Clock::duration duration) {
  auto tenths = std::max<int64_t>(
      0, (std::chrono::duration_cast<std::chrono::milliseconds>(duration).count() + 50) / 100);
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text;
}

std::string PrintableText(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace vantor_agent
