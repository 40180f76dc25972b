/*
 * Moves lynrpc frames over one accepted TCP socket. When the socket turns readable, the bytes go
 * through the frame reader, each complete frame goes to the owner, and the wait is armed again.
 * Outgoing buffers wait in a queue with one write in flight at a time. Read and write errors, too
 * large a backlog and a requested close all end in close(), which tells the owner once. Pending
 * operations hold a shared pointer, so the object survives being dropped by its owner.
 */
#include "Connection.h"

namespace vantor_sim {

namespace asio = boost::asio;

namespace {
constexpr std::size_t kReadChunk = 64 * 1024;
}  // namespace

Connection::Connection(ConnectionOwner& owner, asio::ip::tcp::socket socket, uint64_t id)
    : m_owner(owner), m_socket(std::move(socket)), m_id(id) {
  // The error-code overloads keep a peer that has already gone from making the constructor throw.
  boost::system::error_code ec;
  auto ep = m_socket.remote_endpoint(ec);
  m_peer = ec ? std::string("unknown peer") : ep.address().to_string() + ":" + std::to_string(ep.port());
  m_socket.set_option(asio::ip::tcp::no_delay(true), ec);
  // Reads happen only once the socket is readable; a wake-up without data must not block the I/O thread.
  m_socket.non_blocking(true, ec);
}

void Connection::startReading() { readSome(); }

void Connection::readSome() {
  auto self = shared_from_this();
  m_socket.async_wait(asio::ip::tcp::socket::wait_read, [this, self](const boost::system::error_code& waited) {
    if (m_closed) return;
    boost::system::error_code ec = waited;
    std::size_t n = 0;
    // Shared by every connection of this thread: a handler copies what it read into its reader first.
    thread_local std::vector<uint8_t> chunk;
    if (!ec) {
      if (chunk.empty()) chunk.resize(kReadChunk);
      n = m_socket.read_some(asio::buffer(chunk), ec);
      if (ec == asio::error::would_block) {
        readSome();
        return;
      }
    }
    if (ec) {
      bool orderly = ec == asio::error::eof || ec == asio::error::operation_aborted ||
                     ec == asio::error::connection_reset;
      close(orderly ? std::string() : "read failed: " + ec.message());
      return;
    }
    m_reader.feed(chunk.data(), n);
    // One read may bring several frames or only part of one. The owner may close the connection
    // inside onFrame, hence the test before each frame.
    while (!m_closed) {
      std::optional<lynrpc::wire::Frame> frame;
      try {
        frame = m_reader.next();
      } catch (const std::exception& e) {
        close(std::string("bad frame: ") + e.what());
        return;
      }
      if (!frame) break;
      m_owner.onFrame(*this, std::move(*frame));
    }
    if (!m_closed) readSome();
  });
}

void Connection::send(std::vector<uint8_t> bytes) {
  if (m_closed) return;
  m_queuedBytes += bytes.size();
  // The total includes the new buffer and the one being written, which is subtracted only when its
  // write completes.
  if (m_queuedBytes > kMaxBacklog) {
    close("peer does not read; more than " + std::to_string(kMaxBacklog) + " bytes waiting");
    return;
  }
  m_queue.push_back(std::move(bytes));
  if (!m_writing) writeNext();
}

void Connection::writeNext() {
  if (m_queue.empty() || m_closed) {
    m_writing = false;
    if (m_closeWhenSent) close();
    return;
  }
  m_writing = true;
  auto self = shared_from_this();
  // The write refers to the front buffer without copying it, so it must stay in the queue until
  // the handler runs.
  asio::async_write(m_socket, asio::buffer(m_queue.front()),
                    [this, self](const boost::system::error_code& ec, std::size_t) {
                      if (m_closed) return;
                      if (ec) {
                        close(ec == asio::error::broken_pipe || ec == asio::error::connection_reset
                                  ? std::string()
                                  : "write failed: " + ec.message());
                        return;
                      }
                      m_queuedBytes -= m_queue.front().size();
                      m_queue.pop_front();
                      writeNext();
                    });
}

void Connection::closeWhenSent() {
  m_closeWhenSent = true;
  if (!m_writing) close();
}

void Connection::close(const std::string& error) {
  if (m_closed) return;
  // Set before the owner is called, so a send() or close() made from onClosed returns at once.
  m_closed = true;
  // The owner hears of it first, so its log line exists before the peer sees the end of the stream.
  m_owner.onClosed(*this, error);
  boost::system::error_code ec;
  m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  m_socket.close(ec);
}

}  // namespace vantor_sim
