#pragma once
// A byte stream to one device's command line, opened and logged in by a transport (SSH or telnet).
// One thread uses a channel at a time; it is not shared. Every wait has a deadline.
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace vantor_agent {

using Clock = std::chrono::steady_clock;

// Why a channel failed, in words a test engineer reads in the step's error: "authentication refused",
// "host key of 198.18.0.11:22 changed ...", "connection refused", "no route to host", "connection closed by
// the device". Never carries a password.
class ChannelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a transport needs to reach and log in to a device; from the session's ConfigSession.
struct Target {
  std::string sessionName;  // for texts only
  std::string host;
  uint16_t port = 0;  // 0: the transport's standard port
  std::string userName;
  std::string password;  // secret: never logged, never in an error text
  uint8_t sshAuthentication = 0;  // 0 password, 1 public key (the agent's key files), 2 either
};

class Channel {
 public:
  virtual ~Channel() = default;
  // Sends the bytes as they are (the caller adds the line end). Throws ChannelError.
  virtual void write(const std::string& bytes, Clock::time_point deadline) = 0;
  // Waits until the device sent something or the deadline passed; returns what arrived (empty at the
  // deadline). Throws ChannelError("connection closed by the device") at the end of the stream.
  virtual std::string read(Clock::time_point deadline) = 0;
  // The line end this transport sends after a command ("\n" for SSH, "\r\n" for telnet).
  virtual std::string lineEnd() const = 0;
  // Ends the connection; later calls throw ChannelError. Never throws.
  virtual void close() noexcept = 0;
};

}  // namespace vantor_agent
