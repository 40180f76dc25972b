#pragma once
// One TCP connection to a Device Vantor, framed with lynrpc's wire codec.
#include <atomic>
#include <boost/asio.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lynrpc/Wire.h"

namespace kel {
namespace framework {

class CRpcCore;
class Messenger;

// Shared by its messenger and by the handlers queued on the I/O thread. The socket is touched only on the
// I/O thread; Queue, Close and the accessors may be called from any thread. The core outlives every
// connection (it is never destroyed).
class CRpcConnection : public std::enable_shared_from_this<CRpcConnection> {
 public:
  CRpcConnection(CRpcCore& core, boost::asio::ip::tcp::socket socket, uint64_t id, std::string peer);
  ~CRpcConnection();
  CRpcConnection(const CRpcConnection&) = delete;
  CRpcConnection& operator=(const CRpcConnection&) = delete;

  uint64_t Id() const { return m_id; }
  // "address:port" of the Device Vantor.
  const std::string& Peer() const { return m_peer; }
  bool IsOpen() const { return m_open.load(); }

  // Starts reading; once, right after the connection is made.
  void Start();
  // Appends one encoded frame; `flush` has the I/O thread write everything queued. False when closed.
  bool Queue(std::vector<uint8_t> frame, bool flush);
  // Closes the connection on the I/O thread; the core hears of it once, with `reason`.
  void Close(const std::string& reason);
  // Closes the socket on the calling thread; only once the I/O thread has stopped.
  void CloseNow();

 private:
  void DoRead();
  void DoWrite();
  void Fail(const std::string& reason, bool isError);

  CRpcCore& m_core;
  boost::asio::ip::tcp::socket m_socket;
  const uint64_t m_id;
  const std::string m_peer;
  std::atomic<bool> m_open{true};

  // I/O thread only.
  lynrpc::wire::FrameReader m_reader;
  std::vector<uint8_t> m_readBuffer;
  std::vector<uint8_t> m_writeBuffer;
  bool m_writing = false;
  bool m_closeReported = false;

  std::mutex m_outMutex;  // guards the outbox and m_flushPosted
  std::vector<uint8_t> m_outbox;
  bool m_flushPosted = false;
};

}  // namespace framework
}  // namespace kel
