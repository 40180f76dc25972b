#pragma once
// One accepted peer: reads frames, queues writes. Lives in shared_ptrs held by its owner and by its pending
// operations; used only on the server's I/O thread.
#include <lynrpc/Wire.h>

#include <boost/asio.hpp>
#include <cstdint>
#include <list>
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
  // No read buffer of its own: an idle peer costs only the socket and what the reader holds of a partial
  // frame; reads go through one buffer per I/O thread once the socket is readable.
  lynrpc::wire::FrameReader m_reader;
  std::list<std::vector<uint8_t>> m_queue;  // a deque would hold a block per idle peer
  std::size_t m_queuedBytes = 0;
  bool m_writing = false;
  bool m_closed = false;
  bool m_closeWhenSent = false;
};

}  // namespace vantor_sim
