#include "RawClients.h"

#include <algorithm>
#include <stdexcept>

namespace edc_bench {
namespace {

using boost::asio::ip::tcp;
namespace wire = lynrpc::wire;

tcp::endpoint ParseEndpoint(const std::string& endpoint) {
  const auto colon = endpoint.rfind(':');
  return tcp::endpoint(boost::asio::ip::make_address(endpoint.substr(0, colon)),
                       static_cast<uint16_t>(std::stoi(endpoint.substr(colon + 1))));
}

}  // namespace

CRawClients::CRawClients(const std::string& endpoint, std::size_t count) {
  const tcp::endpoint peer = ParseEndpoint(endpoint);
  for (std::size_t i = 0; i < count; ++i) {
    m_sockets.push_back(std::make_unique<tcp::socket>(m_io));
    m_sockets.back()->connect(peer);
    m_sockets.back()->set_option(tcp::no_delay(true));
  }
}

void CRawClients::RoundTrips(const std::vector<lynrpc::Message>& requests,
                             std::vector<lynrpc::Message>* replies) {
  for (std::size_t i = 0; i < m_sockets.size(); ++i) {
    const auto frame = wire::encode_frame(wire::FrameKind::Request, ++m_correlation, requests[i]);
    boost::asio::write(*m_sockets[i], boost::asio::buffer(frame));
  }
  if (replies) replies->clear();
  for (auto& socket : m_sockets) {
    wire::Frame reply = ReadReply(*socket);
    if (replies) replies->push_back(std::move(reply.message));
  }
}

wire::Frame CRawClients::ReadReply(tcp::socket& socket) {
  boost::asio::read(socket, boost::asio::buffer(m_header));
  const uint32_t length = (uint32_t{m_header[0]} << 24) | (uint32_t{m_header[1]} << 16) |
                          (uint32_t{m_header[2]} << 8) | uint32_t{m_header[3]};
  m_body.resize(4 + length);
  std::copy(m_header.begin(), m_header.end(), m_body.begin());
  boost::asio::read(socket, boost::asio::buffer(m_body.data() + 4, length));
  wire::Frame frame = wire::decode_frame(m_body.data(), m_body.size());
  if (frame.kind != wire::FrameKind::Reply) throw std::runtime_error("the peer sent no reply");
  return frame;
}

}  // namespace edc_bench
