#pragma once
// A small Device Vantor stand-in for the RPC tests: listens on loopback, decodes requests with lynrpc's wire
// codec and answers them as the test's handler says. One I/O thread; every public member is thread-safe.
#include <boost/asio.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lynrpc/lynrpc.h"

namespace rpctest {

struct ReceivedRequest {
  int connection;  // 1 for the first connection accepted, 2 for the next, ...
  lynrpc::wire::Frame frame;
};

class CTestPeer {
 public:
  // Fills `reply` and returns true to answer at once; false holds the request (see ReplyTo). Runs on the
  // peer's I/O thread. The default echoes every member of the request and adds Return true.
  using Handler = std::function<bool(const lynrpc::wire::Frame& request, lynrpc::Message& reply)>;

  // Port 0 takes a free one; another the port a peer had before (a Vantor that comes up again).
  explicit CTestPeer(uint16_t port = 0);
  ~CTestPeer();

  uint16_t Port() const { return m_port; }
  std::string Endpoint() const { return "127.0.0.1:" + std::to_string(m_port); }

  void SetHandler(Handler handler);
  static bool Echo(const lynrpc::wire::Frame& request, lynrpc::Message& reply);
  static bool Hold(const lynrpc::wire::Frame&, lynrpc::Message&) { return false; }

  std::vector<ReceivedRequest> Received() const;
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  bool WaitForConnections(std::size_t count,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  std::size_t OpenConnections() const;
  bool WaitForOpenConnections(std::size_t count,
                              std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

  // Answers a held request on the connection it came from.
  void ReplyTo(const ReceivedRequest& request, const lynrpc::Message& reply);
  // Sends a notification frame on one connection (0 = every open connection).
  void Notify(const lynrpc::Message& notification, int connection = 0);
  // Writes raw bytes on every open connection.
  void SendRaw(const std::vector<uint8_t>& bytes);
  void CloseConnections();

 private:
  struct Connection;
  void Accept();
  void Read(const std::shared_ptr<Connection>& connection);
  void Write(const std::shared_ptr<Connection>& connection, std::vector<uint8_t> bytes);
  void Drop(const std::shared_ptr<Connection>& connection);

  boost::asio::io_context m_io;
  boost::asio::ip::tcp::acceptor m_acceptor;
  uint16_t m_port = 0;
  std::thread m_thread;

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  Handler m_handler;
  std::vector<ReceivedRequest> m_received;
  std::map<int, std::shared_ptr<Connection>> m_connections;  // open ones
  int m_accepted = 0;
};

}  // namespace rpctest
