#pragma once
// One accepted peer: reads frames, queues writes. Lives in shared_ptrs held by its owner and by its pending
// operations; used only on the server's I/O thread.
#include <lynrpc/Wire.h>

#include <array>
#include <boost/asio.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vantor_sim {

class Connection;

// The server side of a connection's events, called on the I/O thread.
class ConnectionOwner {
 public:
  virtual ~ConnectionOwner() = default;
  virtual void onFrame(Connection& c, lynrpc::wire::Frame frame) = 0;
  // `error` is empty for an orderly end (peer closed, server stopping).
  virtual void onClosed(Connection& c, const std::string& error) = 0;
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // A peer that does not read is dropped rather than letting its notifications pile up without end.
  static constexpr std::size_t kMaxBacklog = 64u * 1024 * 1024;

  Connection(ConnectionOwner& owner, boost::asio::ip::tcp::socket socket, uint64_t id);

  void startReading();
  void send(std::vector<uint8_t> bytes);
  // Closes the socket once; the owner hears onClosed with `error`.
  void close(const std::string& error = std::string());
  // Closes once everything queued so far has gone out (a peer that dies mid-frame).
  void closeWhenSent();

  uint64_t id() const { return m_id; }
  const std::string& peer() const { return m_peer; }
  bool closed() const { return m_closed; }

 private:
  void readSome();
  void writeNext();

  ConnectionOwner& m_owner;
  boost::asio::ip::tcp::socket m_socket;
  uint64_t m_id;
  std::string m_peer;
  lynrpc::wire::FrameReader m_reader;
  std::array<uint8_t, 64 * 1024> m_buffer{};
  std::deque<std::vector<uint8_t>> m_queue;
  std::size_t m_queuedBytes = 0;
  bool m_writing = false;
  bool m_closed = false;
  bool m_closeWhenSent = false;
};

}  // namespace vantor_sim
