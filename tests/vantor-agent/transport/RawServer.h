#pragma once
// A loopback listener of the test's own that plays a device byte by byte: silent, refusing to accept,
// or speaking a script, so that what a daemon would never do can be shown.
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vantor_agent_test {

class RawServer {
 public:
  // `backlog` 0 with FillBacklog() makes later connects hang in the handshake.
  explicit RawServer(int backlog = 16);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  uint16_t Port() const { return m_port; }
  // Takes the accept queue's room with connections nobody accepts, so the next connect gets no answer.
  void FillBacklog();
  // Accepts one connection on a thread and hands it to `script` (a blocking socket with a 10 s receive
  // time-out); the connection closes when the script returns.
  void Serve(std::function<void(int fd)> script);
  // Waits for the script to end.
  void Join();

 private:
  int m_listener = -1;
  uint16_t m_port = 0;
  std::vector<int> m_fillers;
  std::thread m_thread;
};

// Sends all of `bytes`; reads until `needle` is among what arrived, or the time-out, and returns all
// that arrived.
void SendAll(int fd, const std::string& bytes);
std::string ReceiveUntil(int fd, const std::string& needle, std::string seen = {});

}  // namespace vantor_agent_test
