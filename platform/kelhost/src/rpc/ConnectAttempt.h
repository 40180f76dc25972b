#pragma once
// One attempt to open a TCP connection: resolve, connect within a deadline, or give up.
#include <boost/asio.hpp>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace kel {
namespace framework {

// Started and waited for by one caller thread (never inside an I/O handler); resolving, connecting and the
// deadline run on the RPC thread, which owns the socket until the wait has ended. Handlers keep the attempt
// alive, so a caller that gives up may drop it at once.
class CRpcCore;

class CConnectAttempt : public std::enable_shared_from_this<CConnectAttempt> {
 public:
  static std::shared_ptr<CConnectAttempt> Start(boost::asio::io_context& io, const std::string& host,
                                                uint16_t port, uint32_t seconds);
  explicit CConnectAttempt(boost::asio::io_context& io, uint32_t seconds);
  CConnectAttempt(const CConnectAttempt&) = delete;
  CConnectAttempt& operator=(const CConnectAttempt&) = delete;

  // Waits with the caller's hold released (on the RPC thread, running the I/O). True once connected; false
  // with `error` set otherwise.
  bool Wait(CRpcCore& core, std::string& error);
  // After a failed Wait: the peer could not be reached at all (refused, no route, no answer in time), as
  // opposed to a failure of this host (no descriptor, no such name).
  bool Unreachable() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unreachable;
  }

  // After a successful Wait, on the caller's thread: the connected socket and its "address:port".
  boost::asio::ip::tcp::socket& Socket() { return m_socket; }
  const std::string& Peer() const { return m_peer; }

 private:
  void Begin(const std::string& host, uint16_t port);
  void OnDeadline(const boost::system::error_code& ec);
  void OnResolved(const boost::system::error_code& ec,
                  const boost::asio::ip::tcp::resolver::results_type& results);
  void OnConnected(const boost::system::error_code& ec, const boost::asio::ip::tcp::endpoint& endpoint);
  // Ends the attempt once; a late handler (the timer after a connect, say) finds it finished.
  void Finish(const std::string& error, const std::string& peer, bool unreachable = false);

  const uint32_t m_seconds;
  // RPC thread until the wait has ended.
  boost::asio::ip::tcp::socket m_socket;
  boost::asio::ip::tcp::resolver m_resolver;
  boost::asio::steady_timer m_timer;
  bool m_finished = false;

  mutable std::mutex m_mutex;  // the outcome below
  std::condition_variable m_done;
  bool m_ended = false;
  std::string m_error;
  std::string m_peer;
  bool m_unreachable = false;
};

}  // namespace framework
}  // namespace kel
