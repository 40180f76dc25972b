#pragma once
// The simulated Device Vantor: a TCP server speaking lynrpc frames that answers every "Dut_1." request once,
// keeps the sessions and ports declared to it, and sends the notifications of running subscriptions.
// One I/O thread of its own serves every connection and timer. All public members may be called from any
// thread; start() and stop() from one controlling thread. The destructor stops it.
#include <lynrpc/Message.h>
#include <lynrpc/Wire.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vantor_sim/Backend.h"
#include "vantor_sim/FileTransfer.h"
#include "vantor_sim/Scenario.h"
#include "vantor_sim/SessionInfo.h"

namespace vantor_sim {

struct ReceivedMessage {
  uint64_t connection = 0;  // 1, 2, ... in the order connections were accepted
  lynrpc::wire::FrameKind kind = lynrpc::wire::FrameKind::Request;
  uint32_t correlationId = 0;
  lynrpc::Message message;
  std::chrono::steady_clock::time_point arrivedAt;  // when its frame was read
};

class Simulator {
 public:
  Simulator();
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Listens on host:port; port 0 picks a free one. Throws std::runtime_error naming the address when it
  // cannot listen, std::logic_error when already running.
  void start(const std::string& host = "127.0.0.1", uint16_t port = 0);
  // Closes every connection, ends the subscriptions and joins the I/O thread. Sessions are kept.
  void stop();
  bool running() const;
  uint16_t port() const;         // 0 when not running
  std::string endpoint() const;  // "host:port"

  // Replace the scenario for every later request and subscription; both throw ScenarioError and keep the
  // current scenario then.
  void loadScenarioFile(const std::string& path);
  void loadScenarioText(const std::string& yaml, const std::string& sourceName = "<scenario>");
  void setScenario(Scenario scenario);
  void clearScenario();

  // Writes each received message to `path` as a JSON line (truncating it). Password and PrivilegedPassword
  // are written as "***" unless showSecrets. Throws std::runtime_error when the file cannot be opened.
  void startRecording(const std::string& path, bool showSecrets = false);
  void stopRecording();
  // False once stopped, or after a write failed (reported on stderr).
  bool recording() const;
  // Why the recording lost messages (a failed write, or its final flush at stopRecording); empty if none.
  std::string recordingError() const;

  // Copies of the messages received so far (every kind), in arrival order. A long-running simulator that
  // nobody asks turns keeping them off so that memory does not grow without end.
  void setKeepReceived(bool keep);
  std::vector<ReceivedMessage> received() const;
  std::vector<ReceivedMessage> received(const std::string& requestName) const;
  void clearReceived();
  // Wait until `count` messages (of that request name) have been received; false on time-out.
  bool waitForReceived(std::size_t count, std::chrono::milliseconds timeout) const;
  bool waitForRequest(const std::string& requestName, std::chrono::milliseconds timeout,
                      std::size_t count = 1) const;

  // Where the device's LoadConfig and WriteConfig reach the host's file servers; by default the request's
  // IpAddr on the standard ports. Takes effect for later requests.
  void setFileServers(const FileServerAddress& address);
  // Every file the device moved or tried to move, in the order the transfers ended.
  std::vector<TransferRecord> transfers() const;
  bool waitForTransfers(std::size_t count, std::chrono::milliseconds timeout) const;

  // Another back end answers in place of the simulated device (the scenario then decides nothing); while
  // stopped only. The server keeps the wire, the connections, the recording and the received messages.
  void setBackend(std::shared_ptr<Backend> backend);

  std::vector<SessionInfo> sessions() const;
  std::size_t subscriptionCount() const;
  std::size_t connectionCount() const;
  // Why peers were disconnected for bad input, as logged to stderr.
  std::vector<std::string> connectionErrors() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace vantor_sim
