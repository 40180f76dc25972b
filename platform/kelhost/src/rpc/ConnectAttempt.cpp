#include "rpc/ConnectAttempt.h"

#include <cerrno>

#include <chrono>
#include <sstream>

#include "rpc/RpcCore.h"

namespace kel {
namespace framework {

using boost::asio::ip::tcp;

namespace {

std::string TimedOutText(uint32_t seconds) { return "timed out after " + std::to_string(seconds) + " s"; }

// What the network answers when nothing can be reached there; the caller may stop trying for a while.
bool IsUnreachable(const boost::system::error_code& ec) {
  return ec == boost::asio::error::connection_refused || ec == boost::asio::error::host_unreachable ||
         ec == boost::asio::error::network_unreachable || ec == boost::asio::error::network_down ||
         ec == boost::asio::error::timed_out;
}

std::string EndpointText(const tcp::endpoint& endpoint) {
  std::ostringstream peer;
  // IPv6 addresses contain colons themselves, so brackets keep the port distinguishable.
  if (endpoint.address().is_v6()) {
    peer << '[' << endpoint.address().to_string() << "]:" << endpoint.port();
  } else {
    peer << endpoint.address().to_string() << ':' << endpoint.port();
  }
  return peer.str();
}

}  // namespace

std::shared_ptr<CConnectAttempt> CConnectAttempt::Start(boost::asio::io_context& io, const std::string& host,
                                                        uint16_t port, uint32_t seconds) {
  // The shared pointer has to exist before Begin runs, because Begin calls shared_from_this.
  auto attempt = std::make_shared<CConnectAttempt>(io, seconds);
  boost::asio::post(io, [attempt, host, port] { attempt->Begin(host, port); });
  return attempt;
}

CConnectAttempt::CConnectAttempt(boost::asio::io_context& io, uint32_t seconds)
    : m_seconds(seconds), m_socket(io), m_resolver(io), m_timer(io) {}

void CConnectAttempt::Begin(const std::string& host, uint16_t port) {
  auto self = shared_from_this();
  m_timer.expires_after(std::chrono::seconds(m_seconds));
  m_timer.async_wait([self](const boost::system::error_code& ec) { self->OnDeadline(ec); });
  m_resolver.async_resolve(
      host, std::to_string(port),
      [self](const boost::system::error_code& ec, const tcp::resolver::results_type& results) {
        self->OnResolved(ec, results);
      });
}

void CConnectAttempt::OnDeadline(const boost::system::error_code& ec) {
  if (ec || m_finished) return;
  m_resolver.cancel();
  boost::system::error_code ignored;
  m_socket.close(ignored);
  Finish(TimedOutText(m_seconds), std::string(), true);
}

void CConnectAttempt::OnResolved(const boost::system::error_code& ec,
                                 const tcp::resolver::results_type& results) {
  if (m_finished) return;
  if (ec) {
    Finish("cannot resolve: " + ec.message(), std::string());
    return;
  }
  // The range connect tells a socket it could not open as "Operation canceled": open one first so that a
  // process out of descriptors hears so.
  boost::system::error_code oec;
  tcp::socket probe(m_socket.get_executor());
  if (!results.empty()) probe.open(results.begin()->endpoint().protocol(), oec);
  if (oec) {
    const bool noDescriptors = oec == boost::asio::error::no_descriptors || oec.value() == ENFILE;
    Finish("cannot open a socket: " + oec.message() +
               (noDescriptors ? " (the process is out of file descriptors)" : ""),
           std::string());
    return;
  }
  probe.close(oec);
  auto self = shared_from_this();
  boost::asio::async_connect(m_socket, results,
                             [self](const boost::system::error_code& cec, const tcp::endpoint& endpoint) {
                               self->OnConnected(cec, endpoint);
                             });
}

void CConnectAttempt::OnConnected(const boost::system::error_code& ec, const tcp::endpoint& endpoint) {
  if (m_finished) return;
  if (ec) {
    Finish(ec.message(), std::string(), IsUnreachable(ec));
    return;
  }
  boost::system::error_code ignored;
  m_socket.set_option(tcp::no_delay(true), ignored);
  Finish(std::string(), EndpointText(endpoint));
}

void CConnectAttempt::Finish(const std::string& error, const std::string& peer, bool unreachable) {
  if (m_finished) return;
  m_finished = true;
  m_timer.cancel();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_ended = true;
  m_error = error;
  m_peer = peer;
  m_unreachable = unreachable;
  m_done.notify_all();
}

bool CConnectAttempt::Wait(CRpcCore& core, std::string& error) {
  // The RPC thread's timer ends the attempt; the margin only guards against a stopped RPC thread.
  const bool ended =
      core.Await(m_mutex, m_done,
                 std::chrono::steady_clock::now() + std::chrono::seconds(m_seconds) + std::chrono::seconds(5),
                 [&] { return m_ended; });
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!ended) {
    error = TimedOutText(m_seconds);
    return false;
  }
  if (!m_error.empty()) {
    error = m_error;
    return false;
  }
  return true;
}

}  // namespace framework
}  // namespace kel
