#include "rpc/RpcConnection.h"

#include <sys/socket.h>

#include <cerrno>
#include <utility>

#include "rpc/RpcCore.h"

namespace kel {
namespace framework {

namespace {
constexpr std::size_t kReadChunk = 64 * 1024;
// Flushes closer together than this are a burst, which the RPC thread writes.
constexpr std::chrono::microseconds kBurstGap{20};
// How long a closing connection may take to write what was queued before its close.
constexpr std::chrono::seconds kCloseFlushBound{5};
}  // namespace

CRpcConnection::CRpcConnection(CRpcCore& core, boost::asio::ip::tcp::socket socket, uint64_t id,
                               std::string peer)
    : m_core(core),
      m_socket(std::move(socket)),
      m_fd(m_socket.native_handle()),
      m_id(id),
      m_peer(std::move(peer)) {
  // Reads wait for readiness and then read without blocking into the RPC thread's one buffer, so an idle
  // connection holds no read buffer of its own.
  boost::system::error_code ignored;
  m_socket.non_blocking(true, ignored);
}

CRpcConnection::~CRpcConnection() = default;

void CRpcConnection::Start() {
  auto self = shared_from_this();
  boost::asio::post(m_core.Io(), [self] { self->DoRead(); });
}

bool CRpcConnection::Queue(std::vector<uint8_t> frame, bool flush) {
  {
    std::lock_guard<std::mutex> lock(m_outMutex);
    if (!m_open.load()) return false;
    if (m_outbox.empty()) {
      m_outbox = std::move(frame);
    } else {
      m_outbox.insert(m_outbox.end(), frame.begin(), frame.end());
    }
    if (!flush) return true;
    if (m_ioWriting) {
      m_flushWanted = true;
      return true;
    }
    // A burst of sends (a fan-out over many sessions) is written by the RPC thread, which is watching for
    // the replies anyway, in a few large writes while the sender goes on; a lone request is sent here at
    // once, which spares the hand-off.
    const auto now = std::chrono::steady_clock::now();
    const bool burst = now - m_lastFlush < kBurstGap;
    m_lastFlush = now;
    m_ioWriting = true;
    if (burst && m_core.TakeWrite(shared_from_this())) return true;
    if (SendNowLocked()) {
      m_ioWriting = false;
      return true;
    }
  }
  auto self = shared_from_this();
  boost::asio::post(m_core.Io(), [self] { self->DoWrite(); });
  return true;
}

bool CRpcConnection::SendNowLocked() {
  std::size_t sent = 0;
  while (sent < m_outbox.size()) {
    const ssize_t n =
        ::send(m_fd, m_outbox.data() + sent, m_outbox.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // would block, or an error that the RPC thread's write reports
    }
  }
  if (sent == m_outbox.size()) {
    m_outbox.clear();
    return true;
  }
  m_outbox.erase(m_outbox.begin(), m_outbox.begin() + static_cast<std::ptrdiff_t>(sent));
  return false;
}

void CRpcConnection::Close(const std::string& reason) {
  {
    std::lock_guard<std::mutex> lock(m_outMutex);
    m_open.store(false);
  }
  auto self = shared_from_this();
  boost::asio::post(m_core.Io(), [self, reason] { self->CloseAfterWrites(reason); });
}

void CRpcConnection::CloseAfterWrites(const std::string& reason) {
  if (m_closeReported || m_closing) return;
  // What was sent before the close still goes out (the last session deletes of a shared connection, say):
  // the socket is shut for sending once the outbox is written, and closed when the Device Vantor closes
  // its side. Closing at once, with replies unread, would reset the connection and lose what it has not
  // read yet. A peer that does not read or does not close is given up on after a bound.
  m_closing = true;
  m_closeReason = reason;
  m_closeTimer = std::make_unique<boost::asio::steady_timer>(m_core.Io(), kCloseFlushBound);
  m_closeTimer->async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
    if (!ec) self->Fail(self->m_closeReason, CloseCause::ByHost);
  });
  bool writing = false;
  {
    std::lock_guard<std::mutex> lock(m_outMutex);
    writing = m_ioWriting;
    if (!m_ioWriting && !m_outbox.empty())
      m_ioWriting = true;  // frames held back for a flush that will not come
  }
  if (!writing) DoWrite();
}

void CRpcConnection::EndWrites() {
  boost::system::error_code ignored;
  m_socket.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
}

// Unlike Close, this does not report to the core; Shutdown has already emptied its tables by then.
void CRpcConnection::CloseNow() {
  {
    std::lock_guard<std::mutex> lock(m_outMutex);
    m_open.store(false);
    m_outbox.clear();
  }
  boost::system::error_code ignored;
  m_socket.close(ignored);
}

void CRpcConnection::DoRead() {
  if (m_closeReported) return;
  auto self = shared_from_this();
  m_socket.async_wait(
      boost::asio::ip::tcp::socket::wait_read, [self](const boost::system::error_code& waited) {
        if (self->m_closeReported) return;
        thread_local std::vector<uint8_t> chunk;
        boost::system::error_code ec = waited;
        std::size_t n = 0;
        if (!ec) {
          if (chunk.empty()) chunk.resize(kReadChunk);
          n = self->m_socket.read_some(boost::asio::buffer(chunk), ec);
          if (ec == boost::asio::error::would_block || ec == boost::asio::error::try_again) {
            self->DoRead();
            return;
          }
        }
        if (ec) {
          if (self->m_closing) {
            // The Device Vantor saw the end of what we sent and closed its side: the close is complete.
            self->Fail(self->m_closeReason, CloseCause::ByHost);
          } else if (ec == boost::asio::error::eof && self->m_reader.buffered() != 0) {
            // A peer that died while sending leaves part of a frame behind.
            self->Fail("the Device Vantor closed the connection in the middle of a frame (" +
                           std::to_string(self->m_reader.buffered()) + " bytes of a truncated frame)",
                       CloseCause::Lost);
          } else if (ec == boost::asio::error::eof) {
            self->Fail("the Device Vantor closed the connection", CloseCause::Lost);
          } else if (ec != boost::asio::error::operation_aborted) {
            self->Fail("read failed: " + ec.message(), CloseCause::Lost);
          }
          return;
        }
        try {
          self->m_reader.feed(chunk.data(), n);
          while (!self->m_closeReported) {
            std::optional<lynrpc::wire::Frame> frame = self->m_reader.next();
            if (!frame) break;
            self->m_core.OnFrame(*self, std::move(*frame));
          }
        } catch (const std::exception& e) {
          self->Fail(std::string("bad frame: ") + e.what(), CloseCause::BadInput);
          return;
        }
        self->DoRead();
      });
}

void CRpcConnection::WriteQueued() { DoWrite(); }

void CRpcConnection::DoWrite() {
  if (m_closeReported) return;
  {
    std::lock_guard<std::mutex> lock(m_outMutex);
    m_flushWanted = false;
    if (!m_outbox.empty()) {
      m_writeBuffer.swap(m_outbox);
      m_outbox.clear();
    } else {
      m_ioWriting = false;
    }
  }
  if (m_writeBuffer.empty()) {
    if (m_closing) EndWrites();
    return;
  }
  auto self = shared_from_this();
  boost::asio::async_write(m_socket, boost::asio::buffer(m_writeBuffer),
                           [self](const boost::system::error_code& ec, std::size_t) {
                             // A large frame's buffer is given back rather than kept for the connection's
                             // life.
                             if (self->m_writeBuffer.capacity() > 16 * 1024) {
                               std::vector<uint8_t>().swap(self->m_writeBuffer);
                             } else {
                               self->m_writeBuffer.clear();
                             }
                             if (self->m_closeReported) return;
                             if (ec) {
                               self->Fail("write failed: " + ec.message(), CloseCause::Lost);
                               return;
                             }
                             bool more = false;
                             {
                               std::lock_guard<std::mutex> lock(self->m_outMutex);
                               // Frames queued without a flush wait for the next flushing Queue.
                               more = !self->m_outbox.empty() && (self->m_flushWanted || self->m_closing);
                               if (!more) self->m_ioWriting = false;
                             }
                             if (more) {
                               self->DoWrite();
                             } else if (self->m_closing) {
                               self->EndWrites();
                             }
                           });
}

void CRpcConnection::Fail(const std::string& reason, CloseCause cause) {
  if (m_closeReported) return;
  m_closeReported = true;
  if (m_closeTimer) m_closeTimer->cancel();
  {
    std::lock_guard<std::mutex> lock(m_outMutex);
    m_open.store(false);
    m_outbox.clear();
  }
  boost::system::error_code ignored;
  m_socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  m_socket.close(ignored);
  m_core.OnClosed(*this, reason, cause);
}

}  // namespace framework
}  // namespace kel
