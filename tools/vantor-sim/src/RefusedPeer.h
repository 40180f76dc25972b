#pragma once
// A peer the server accepted on its reserve descriptor because it has no other to give: every request the
// peer sends before a moment has passed is answered with the reason (Return false, ErrorInfo), then the
// connection is closed, so the host can say which limit it met instead of only seeing the connection reset.
// I/O thread only.
#include <boost/asio.hpp>
#include <functional>
#include <memory>
#include <string>

#include "Connection.h"

namespace vantor_sim {

class RefusedPeer : public ConnectionOwner, public std::enable_shared_from_this<RefusedPeer> {
 public:
  // Takes `socket`; `ended` runs once on the I/O thread after its connection has closed. The caller holds
  // the one strong reference.
  static std::shared_ptr<RefusedPeer> start(boost::asio::io_context& io, boost::asio::ip::tcp::socket socket,
                                            std::string reason, std::function<void()> ended);
  RefusedPeer(boost::asio::io_context& io, std::string reason, std::function<void()> ended);

  // Closes the connection now (the server is stopping).
  void close();

  void onFrame(Connection& c, lynrpc::wire::Frame frame) override;
  void onClosed(Connection& c, const std::string& error) override;

 private:
  boost::asio::io_context& m_io;
  std::string m_reason;
  std::function<void()> m_ended;
  std::shared_ptr<Connection> m_connection;
  boost::asio::steady_timer m_timer;
};

}  // namespace vantor_sim
