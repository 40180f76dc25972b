#pragma once
// What answers the requests a Device Vantor server receives. The server owns the wire, the connections, the
// recording and the received-message log; a back end owns the sessions and decides every reply. The
// simulator's own back end answers from its scenario; the agent's carries each request out on a device.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vantor_sim/SessionInfo.h"
#include "vantor_sim/SimMessage.h"

namespace vantor_sim {

// Where a back end's answers go. Callable from any thread at any time while the server runs; what is given
// for a connection that has closed is dropped.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void reply(uint64_t connection, uint32_t correlationId, SimMessage reply) = 0;
  virtual void notify(uint64_t connection, SimMessage notification) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // The server starts: answers go to `sink` until stop() returns.
  virtual void start(ReplySink& sink) = 0;
  // One request, on the server's I/O thread: must not block. Answered exactly once through the sink.
  virtual void request(uint64_t connection, uint32_t correlationId, const SimMessage& request) = 0;
  // The peer is gone: its subscriptions end. I/O thread; must not block.
  virtual void connectionClosed(uint64_t connection) = 0;
  // Ends all work and joins its threads; no sink call after it returns. Sessions are kept.
  virtual void stop() = 0;
  virtual std::vector<SessionInfo> sessions() const = 0;
  virtual std::size_t subscriptionCount() const = 0;
};

}  // namespace vantor_sim
