#include "RefusedPeer.h"

#include <chrono>
#include <utility>

namespace vantor_sim {

namespace {
// How long a refused peer is answered before its connection is closed; it may then connect again, and
// find a descriptor free by then.
constexpr std::chrono::seconds kAnswerWindow{2};
}  // namespace

std::shared_ptr<RefusedPeer> RefusedPeer::start(boost::asio::io_context& io,
                                                boost::asio::ip::tcp::socket socket, std::string reason,
                                                std::function<void()> ended) {
  auto peer = std::make_shared<RefusedPeer>(io, std::move(reason), std::move(ended));
  peer->m_connection = std::make_shared<Connection>(*peer, std::move(socket), 0);
  peer->m_connection->startReading();
  peer->m_timer.expires_after(kAnswerWindow);
  std::weak_ptr<RefusedPeer> weak = peer;
  peer->m_timer.async_wait([weak](const boost::system::error_code& ec) {
    if (auto alive = weak.lock(); alive && !ec) alive->m_connection->closeWhenSent();
  });
  return peer;
}

void RefusedPeer::close() { m_connection->close(); }

RefusedPeer::RefusedPeer(boost::asio::io_context& io, std::string reason, std::function<void()> ended)
    : m_io(io), m_reason(std::move(reason)), m_ended(std::move(ended)), m_timer(io) {}

void RefusedPeer::onFrame(Connection& c, lynrpc::wire::Frame frame) {
  if (frame.kind != lynrpc::wire::FrameKind::Request) return;
  lynrpc::Message reply;
  reply.set_request_name(frame.message.get_request_name());
  reply.add_member(1, "Return", false);
  reply.add_member(1, "ErrorInfo", m_reason);
  c.send(lynrpc::wire::encode_frame(lynrpc::wire::FrameKind::Reply, frame.correlationId, reply));
}

void RefusedPeer::onClosed(Connection&, const std::string&) {
  m_timer.cancel();
  // Not from inside the connection's own call: `ended` may let go of this object.
  boost::asio::post(m_io, [weak = std::weak_ptr<RefusedPeer>(shared_from_this())] {
    if (auto alive = weak.lock()) alive->m_ended();
  });
}

}  // namespace vantor_sim
