#pragma once
// A telnet connection to a device (libtelnet): options negotiated as a plain NVT terminal that lets the
// device echo (SGA, ECHO from the device; terminal type and window size when asked; everything else
// refused), the data we send escaped. The login dialogue is the caller's: it reads prompts like any output.
#include <memory>
#include <string>

#include "Channel.h"
#include "transport/TcpConnect.h"

struct telnet_t;
union telnet_event_t;

namespace vantor_agent {

class TelnetChannel final : public Channel {
 public:
  // Throws ChannelError with the connect's classified failure.
  static std::unique_ptr<Channel> open(const Target& target, Clock::time_point deadline);
  ~TelnetChannel() override;

  void write(const std::string& bytes, Clock::time_point deadline) override;
  std::string read(Clock::time_point deadline) override;
  std::string lineEnd() const override { return "\r\n"; }
  void close() noexcept override;

 private:
  explicit TelnetChannel(UniqueFd fd);
  static void onEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void onData(const char* data, std::size_t size);
  // Waits until the socket is readable (or writable while something is queued) or `until`, then moves
  // what it can: queued bytes out, received bytes through the parser while `receive` holds.
  void pump(Clock::time_point until, bool receive);
  void receiveAvailable();
  void sendQueued();
  void checkOpen() const;

  UniqueFd m_fd;
  telnet_t* m_telnet = nullptr;
  std::string m_received;    // data for the caller
  std::string m_queued;      // protocol bytes for the device
  bool m_crPending = false;  // the last data byte was CR: a NUL after it is padding
  bool m_endOfStream = false;
  std::string m_protocolError;
};

}  // namespace vantor_agent
