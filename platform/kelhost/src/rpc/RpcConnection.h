#pragma once
// One TCP connection to a Device Vantor, framed with lynrpc's wire codec.
#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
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

// How a connection ended: the host closed it, the Device Vantor went away (it closed the connection or the
// socket failed), or the host closed it for what the Vantor sent (a frame that cannot be read).
enum class CloseCause { ByHost, Lost, BadInput };

// Shared by the links of its messengers and by the handlers queued on the RPC thread. The socket object is
// touched only on the RPC thread; Queue, Close and the accessors may be called from any thread. A flushing
// Queue with no write in progress sends on the caller's thread with a non-blocking send() on the
// descriptor, under m_outMutex, and hands what the socket would not take to the RPC thread; the descriptor is
// closed only after m_open went false under that mutex, so such a send never reaches a reused descriptor.
// The core outlives every connection (it is never destroyed).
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
  // Appends one encoded frame; `flush` sends everything queued (here, or through the RPC thread when a write
  // is under way or the socket would block). False when closed.
  bool Queue(std::vector<uint8_t> frame, bool flush);
  // Closes the connection on the RPC thread once what was queued before is written and the peer closed its
  // side (within a bound); the core hears of it once, with `reason`.
  void Close(const std::string& reason);
  // RPC thread: writes what is queued; for a flush the core took over from Queue.
  void WriteQueued();
  // Closes the socket on the calling thread; only once the RPC thread has stopped.
  void CloseNow();

 private:
  void DoRead();
  void DoWrite();
  void CloseAfterWrites(const std::string& reason);
  // Closing: everything is written, the peer hears the end of the stream.
  void EndWrites();
  void Fail(const std::string& reason, CloseCause cause);
  // Under m_outMutex: sends what the socket takes now from the front of the outbox; true when it is empty.
  bool SendNowLocked();

  CRpcCore& m_core;
  boost::asio::ip::tcp::socket m_socket;
  const int m_fd;  // the socket's descriptor, for the callers' direct sends
  const uint64_t m_id;
  const std::string m_peer;
  std::atomic<bool> m_open{true};

  // RPC thread only.
  lynrpc::wire::FrameReader m_reader;
  std::vector<uint8_t> m_writeBuffer;
  bool m_closeReported = false;
  bool m_closing = false;  // closed by the host; ends once the outbox is written
  std::string m_closeReason;
  std::unique_ptr<boost::asio::steady_timer> m_closeTimer;

  std::mutex m_outMutex;  // guards the three below
  std::vector<uint8_t> m_outbox;
  bool m_ioWriting = false;    // the RPC thread owns the writing: a DoWrite is posted or its write in flight
  bool m_flushWanted = false;  // a flush came while the RPC thread was writing
  std::chrono::steady_clock::time_point m_lastFlush;
};

// A messenger's use of a connection: the connection (shared with the other messengers of its endpoint when
// they share one) and the id under which the core knows this messenger on it. Empty when not connected.
struct RpcLink {
  std::shared_ptr<CRpcConnection> connection;
  uint64_t id = 0;
};

}  // namespace framework
}  // namespace kel
