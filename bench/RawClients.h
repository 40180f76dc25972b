#pragma once
// Raw TCP connections to a Device Vantor peer, the floor the benchmarks measure against: each request frame
// written whole on the calling thread, each reply read whole and decoded, as the RPC manager must, with no
// threads between. Used by one thread.
#include <boost/asio.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lynrpc/lynrpc.h"

namespace edc_bench {

class CRawClients {
 public:
  // `count` connections to `endpoint` ("host:port").
  CRawClients(const std::string& endpoint, std::size_t count);

  // One frame of `requests[i]` on connection i for every i, then every reply read in turn: the requests of
  // all connections are in flight together. `requests` holds one message per connection; with `replies`,
  // the replies go there in connection order.
  void RoundTrips(const std::vector<lynrpc::Message>& requests,
                  std::vector<lynrpc::Message>* replies = nullptr);

 private:
  lynrpc::wire::Frame ReadReply(boost::asio::ip::tcp::socket& socket);

  boost::asio::io_context m_io;
  std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> m_sockets;
  std::vector<uint8_t> m_header = std::vector<uint8_t>(4);
  std::vector<uint8_t> m_body;
  uint32_t m_correlation = 0;
};

}  // namespace edc_bench
