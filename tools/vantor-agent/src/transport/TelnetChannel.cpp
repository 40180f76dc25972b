#include "transport/TelnetChannel.h"

#include <libtelnet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace vantor_agent {

namespace {

constexpr uint16_t kTelnetPort = 23;

// What we do (us) and let the device do (him); libtelnet refuses every option not listed.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

// An NVT sends a CR that is not the start of CR LF as CR NUL, or the device's side takes the next
// byte as part of a line end.
std::string NvtLines(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += bytes[i];
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) out += '\0';
  }
  return out;
}

}  // namespace

std::unique_ptr<Channel> TelnetChannel::open(const Target& target, Clock::time_point deadline) {
  UniqueFd fd = ConnectTcp(target.host, target.port != 0 ? target.port : kTelnetPort, deadline);
  std::unique_ptr<TelnetChannel> channel(new TelnetChannel(std::move(fd)));
  if (channel->m_telnet == nullptr)
    throw ChannelError("the telnet state could not be set up (out of memory)");
  return channel;
}

TelnetChannel::TelnetChannel(UniqueFd fd) : m_fd(std::move(fd)) {
  m_telnet = telnet_init(kOptions, &TelnetChannel::onEvent, 0, this);
}

TelnetChannel::~TelnetChannel() { close(); }

void TelnetChannel::close() noexcept {
  if (m_telnet != nullptr) telnet_free(m_telnet);
  m_telnet = nullptr;
  m_fd.reset();
}

void TelnetChannel::checkOpen() const {
  if (m_telnet == nullptr) throw ChannelError("the connection to the device is already closed");
}

void TelnetChannel::onEvent(telnet_t* telnet, telnet_event_t* event, void* self) {
  auto* channel = static_cast<TelnetChannel*>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      channel->onData(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_SEND:
      channel->m_queued.append(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_DO:
      // libtelnet has agreed (WILL NAWS); the device wants to know the size.
      if (event->neg.telopt == TELNET_TELOPT_NAWS) {
        const char size[] = {static_cast<char>(kTerminalColumns >> 8),
                             static_cast<char>(kTerminalColumns & 0xff),
                             static_cast<char>(kTerminalRows >> 8), static_cast<char>(kTerminalRows & 0xff)};
        telnet_subnegotiation(telnet, TELNET_TELOPT_NAWS, size, sizeof size);
      }
      break;
    case TELNET_EV_TTYPE:
      if (event->ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(telnet, kTerminalType);
      break;
    case TELNET_EV_ERROR:
      if (channel->m_protocolError.empty()) channel->m_protocolError = event->error.msg;
      break;
    default:
      // Warnings and options we refused: the stream goes on.
      break;
  }
}

void TelnetChannel::onData(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (m_crPending && data[i] == '\0') {
      m_crPending = false;
      continue;
    }
    m_crPending = data[i] == '\r';
    m_received += data[i];
  }
}

void TelnetChannel::sendQueued() {
  while (!m_queued.empty() && !m_endOfStream) {
    ssize_t sent = ::send(m_fd.get(), m_queued.data(), m_queued.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      m_queued.erase(0, static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      m_endOfStream = true;  // EPIPE, ECONNRESET: the device is gone
    }
  }
}

void TelnetChannel::receiveAvailable() {
  char buffer[64 * 1024];
  while (!m_endOfStream && m_received.size() < kReadLimit && m_protocolError.empty()) {
    ssize_t n = ::recv(m_fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      telnet_recv(m_telnet, buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      m_endOfStream = true;
    }
  }
}

void TelnetChannel::pump(Clock::time_point until, bool receive) {
  short events = m_queued.empty() ? 0 : POLLOUT;
  if (receive) events |= POLLIN;
  short ready = WaitFd(m_fd.get(), events, until);
  if (ready & (POLLOUT | POLLERR | POLLHUP)) sendQueued();
  if (receive && (ready & (POLLIN | POLLERR | POLLHUP))) receiveAvailable();
  // Negotiation answers the parser queued go out at once.
  sendQueued();
}

std::string TelnetChannel::read(Clock::time_point deadline) {
  checkOpen();
  sendQueued();
  receiveAvailable();
  for (;;) {
    if (!m_received.empty()) {
      std::string out;
      out.swap(m_received);
      return out;
    }
    if (!m_protocolError.empty()) {
      throw ChannelError("the device broke the telnet protocol: " + PrintableText(m_protocolError));
    }
    if (m_endOfStream) throw ChannelError("connection closed by the device");
    if (Clock::now() >= deadline) return {};
    pump(deadline, true);
  }
}

void TelnetChannel::write(const std::string& bytes, Clock::time_point deadline) {
  checkOpen();
  const auto start = Clock::now();
  const std::string nvt = NvtLines(bytes);
  telnet_send(m_telnet, nvt.data(), nvt.size());
  sendQueued();
  while (!m_queued.empty()) {
    if (m_endOfStream) throw ChannelError("connection closed by the device");
    if (Clock::now() >= deadline) {
      throw ChannelError("the device took no input for " + SecondsText(deadline - start) + " s");
    }
    // A device that is busy writing output may read no input until its output is read.
    pump(deadline, m_received.size() < kReadLimit);
  }
  if (m_endOfStream) throw ChannelError("connection closed by the device");
}

}  // namespace vantor_agent
