/*
 * Serves lynrpc frames over loopback TCP: each accepted connection is read in a loop, every
 * decoded frame is recorded, and requests are answered as the current handler decides. Sockets,
 * readers and outboxes belong to the I/O thread, so calls that send or close post their work there
 * and return before it is done. The handler, the record and the map of connections are shared with
 * the test's threads under one mutex, and a condition variable wakes the waits when they change.
 * Pending reads and writes hold their connection by shared pointer, so it outlives its place in
 * the map.
 */
#include "TestPeer.h"

#include <deque>

namespace rpctest {

namespace wire = lynrpc::wire;
using boost::asio::ip::tcp;

struct CTestPeer::Connection {
  explicit Connection(tcp::socket s, int n) : socket(std::move(s)), id(n) {}
  tcp::socket socket;
  int id;
  wire::FrameReader reader;
  // A frame larger than this arrives over several reads: one of 1 MiB takes at least 64.
  std::vector<uint8_t> buffer = std::vector<uint8_t>(16 * 1024);
  std::deque<std::vector<uint8_t>> outbox;  // I/O thread only
  bool closed = false;
};

// The handler and the first accept are in place before the thread starts: run() returns as soon as
// it has no work, and nothing needs the lock yet.
CTestPeer::CTestPeer(uint16_t port)
    : m_acceptor(m_io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port)) {
  m_port = m_acceptor.local_endpoint().port();
  m_handler = &CTestPeer::Echo;
  Accept();
  m_thread = std::thread([this] { m_io.run(); });
}

CTestPeer::~CTestPeer() {
  m_io.stop();
  m_thread.join();
  // The I/O thread is gone: the sockets are ours now.
  boost::system::error_code ignored;
  m_acceptor.close(ignored);
  // Handlers still waiting in the io_context keep their connections alive, so the sockets are
  // closed here rather than left to the clearing of the map.
  for (auto& c : m_connections) {
    c.second->closed = true;
    c.second->socket.close(ignored);
  }
  m_connections.clear();
}

bool CTestPeer::Echo(const wire::Frame& request, lynrpc::Message& reply) {
  reply = request.message;
  reply.add_member(1, "Return", true);
  return true;
}

void CTestPeer::SetHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_handler = std::move(handler);
}

std::vector<ReceivedRequest> CTestPeer::Received() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_received;
}

bool CTestPeer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, timeout, [&] { return m_received.size() >= count; });
}

bool CTestPeer::WaitForConnections(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, timeout, [&] { return static_cast<std::size_t>(m_accepted) >= count; });
}

std::size_t CTestPeer::OpenConnections() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_connections.size();
}

bool CTestPeer::WaitForOpenConnections(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Equality, as this count falls as well as rises; the other two waits are on totals that only
  // grow.
  return m_changed.wait_for(lock, timeout, [&] { return m_connections.size() == count; });
}

void CTestPeer::Accept() {
  m_acceptor.async_accept([this](const boost::system::error_code& ec, tcp::socket socket) {
    if (ec) return;
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::shared_ptr<Connection> connection;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // Ids start at 1 and are not used again after a drop, which leaves 0 free to mean every
      // connection in Notify.
      connection = std::make_shared<Connection>(std::move(socket), ++m_accepted);
      m_connections[connection->id] = connection;
    }
    m_changed.notify_all();
    Read(connection);
    Accept();
  });
}

void CTestPeer::Read(const std::shared_ptr<Connection>& connection) {
  connection->socket.async_read_some(
      boost::asio::buffer(connection->buffer),
      [this, connection](const boost::system::error_code& ec, std::size_t n) {
        if (ec || connection->closed) {
          Drop(connection);
          return;
        }
        try {
          connection->reader.feed(connection->buffer.data(), n);
          // One read may bring several frames or only part of one; the reader keeps an unfinished
          // frame for the next read.
          while (auto frame = connection->reader.next()) {
            Handler handler;
            {
              std::lock_guard<std::mutex> lock(m_mutex);
              m_received.push_back(ReceivedRequest{connection->id, *frame});
              // Copied under the lock and called without it, so a handler may use the public
              // members; the mutex is not recursive.
              handler = m_handler;
            }
            m_changed.notify_all();
            lynrpc::Message reply;
            if (frame->kind == wire::FrameKind::Request && handler(*frame, reply)) {
              Write(connection, wire::encode_frame(wire::FrameKind::Reply, frame->correlationId, reply));
            }
          }
        } catch (const std::exception&) {
          Drop(connection);
          return;
        }
        Read(connection);
      });
}

void CTestPeer::Write(const std::shared_ptr<Connection>& connection, std::vector<uint8_t> bytes) {
  if (connection->closed) return;
  connection->outbox.push_back(std::move(bytes));
  // More than one entry means a write is under way, and its completion will get to this one.
  if (connection->outbox.size() > 1) return;
  // One write at a time; the completion takes the next. The step holds itself only weakly, so that a write
  // that fails or never completes (the I/O stopped) frees it with its connection.
  auto step = std::make_shared<std::function<void()>>();
  *step = [this, connection, weak = std::weak_ptr<std::function<void()>>(step)] {
    if (connection->outbox.empty() || connection->closed) return;
    // The front entry must stay where it is until the write completes; push_back on a deque does
    // not move the elements already there.
    boost::asio::async_write(
        connection->socket, boost::asio::buffer(connection->outbox.front()),
        [this, connection, step = weak.lock()](const boost::system::error_code& ec, std::size_t) {
          if (ec) {
            Drop(connection);
            return;
          }
          connection->outbox.pop_front();
          if (!connection->outbox.empty()) (*step)();
        });
  };
  (*step)();
}

void CTestPeer::Drop(const std::shared_ptr<Connection>& connection) {
  // Reached more than once for a connection: closing the socket also ends the pending read with an
  // error, and that calls Drop again.
  if (connection->closed) return;
  connection->closed = true;  // the outbox stays: a write in flight still points into it
  boost::system::error_code ignored;
  connection->socket.shutdown(tcp::socket::shutdown_both, ignored);
  connection->socket.close(ignored);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connections.erase(connection->id);
  }
  m_changed.notify_all();
}

void CTestPeer::ReplyTo(const ReceivedRequest& request, const lynrpc::Message& reply) {
  auto bytes = wire::encode_frame(wire::FrameKind::Reply, request.frame.correlationId, reply);
  const int id = request.connection;
  boost::asio::post(m_io, [this, id, bytes]() mutable {
    std::shared_ptr<Connection> connection;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto it = m_connections.find(id);
      // The connection may have gone since the request came; the reply is then dropped.
      if (it == m_connections.end()) return;
      connection = it->second;
    }
    Write(connection, std::move(bytes));
  });
}

void CTestPeer::Notify(const lynrpc::Message& notification, int connection) {
  auto bytes = wire::encode_frame(wire::FrameKind::Notification, 0, notification);
  boost::asio::post(m_io, [this, connection, bytes] {
    std::map<int, std::shared_ptr<Connection>> open;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      open = m_connections;
    }
    for (auto& c : open) {
      if (connection == 0 || c.first == connection) Write(c.second, bytes);
    }
  });
}

void CTestPeer::SendRaw(const std::vector<uint8_t>& bytes) {
  boost::asio::post(m_io, [this, bytes] {
    std::map<int, std::shared_ptr<Connection>> open;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      open = m_connections;
    }
    for (auto& c : open) Write(c.second, bytes);
  });
}

void CTestPeer::CloseConnections() {
  boost::asio::post(m_io, [this] {
    std::map<int, std::shared_ptr<Connection>> open;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // A copy, because Drop takes the same lock and erases from the map.
      open = m_connections;
    }
    for (auto& c : open) Drop(c.second);
  });
}

}  // namespace rpctest
