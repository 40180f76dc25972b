#pragma once
// What both transports share below the protocol: a TCP connect bounded by a deadline whose failures read
// as a test engineer needs them, waits on a descriptor, and the texts of endpoints, durations and peer text.
#include <cstdint>
#include <string>

#include "Channel.h"

namespace vantor_agent {

// The terminal both transports ask the device for: one that every device knows, wide enough that the
// device does not wrap the command lines and outputs the test cases read.
constexpr const char* kTerminalType = "vt100";
constexpr int kTerminalColumns = 200;
constexpr int kTerminalRows = 50;

// At most this much device output is handed out by one read(), so a flooding device cannot grow one
// call's buffer without bound; the rest stays for the next read.
constexpr std::size_t kReadLimit = 256 * 1024;

// Owns a descriptor; closes it when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return m_fd; }
  int release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  void reset(int fd = -1) noexcept;

 private:
  int m_fd = -1;
};

// A connected, non-blocking TCP socket to host:port (a name or an address). Throws ChannelError with the
// cause: "connection refused", "no route to host", "connection to HOST:PORT timed out after N s",
// "host HOST not found", or another text naming the endpoint.
UniqueFd ConnectTcp(const std::string& host, uint16_t port, Clock::time_point deadline);

// Waits until `fd` is ready for `events` (poll events) or `until` passes; returns the ready events, 0 at
// `until`.
short WaitFd(int fd, short events, Clock::time_point until);

// "host:port", with an IPv6 address in brackets.
std::string EndpointText(const std::string& host, uint16_t port);

// A duration as the texts give it: "10", "0.5" (seconds, at most one decimal).
std::string SecondsText(Clock::duration duration);

// Text that came from a peer or from the operator, fit for one line of an error: control characters
// and bytes outside ASCII are escaped as \xHH.
std::string PrintableText(const std::string& text);

}  // namespace vantor_agent
