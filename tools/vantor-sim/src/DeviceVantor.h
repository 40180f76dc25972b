#pragma once
// The simulated Device Vantor's state and answers: declared sessions with their ports and open state, the
// running subscriptions, and the reply to each request. It does no I/O; the server calls it on its I/O thread
// under its own lock, one call at a time.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "vantor_sim/SimMessage.h"
#include "vantor_sim/FileTransfer.h"
#include "vantor_sim/Scenario.h"
#include "vantor_sim/SessionInfo.h"
#include "vantor_sim/SessionTable.h"

namespace vantor_sim {

enum class SubKind { PortStats, Polling };

struct SubKey {
  uint64_t connection = 0;
  SubKind kind = SubKind::PortStats;
  uint32_t notifierId = 0;
  bool operator<(const SubKey& o) const {
    return std::tie(connection, kind, notifierId) < std::tie(o.connection, o.kind, o.notifierId);
  }
};

struct Subscription {
  uint32_t sessionId = 0;
  std::string testCase;
  std::vector<uint32_t> portIds;
  uint32_t intervalMs = 5000;
  NotifySettings notify;
  uint64_t tick = 0;  // notifications sent so far
};

// A file the device moves before the reply goes out. The job's host is the request's IpAddr; the server aims
// it at the file servers. The reply is made once the transfer is over (DeviceVantor::answerTransfer).
struct PendingTransfer {
  TransferJob job;
  uint32_t sessionId = 0;
  bool ruleDecides = false;   // the rule gave Return or ErrNo, which the transfer does not change
  std::string ruleErrorInfo;  // the rule's ErrorInfo, else empty
};

// What the server must do for one request.
struct Outcome {
  bool sendReply = true;
  bool drop = false;
  uint32_t delayMs = 0;
  std::optional<WireFault> wireFault;  // put on the wire in place of the plain reply
  uint32_t floodCount = 0;
  SimMessage reply;
  std::optional<SubKey> started;  // (re)start this subscription's timer
  std::optional<SubKey> stopped;  // cancel this subscription's timer
  std::optional<PendingTransfer> transfer;
};

class DeviceVantor {
 public:
  // Shortest notification period; a zero or tiny interval from a peer would otherwise flood the connection.
  static constexpr uint32_t kMinIntervalMs = 10;

  Outcome handle(uint64_t connection, const SimMessage& request, const Scenario& scenario);
  // The reply of an outcome whose transfer ran: a rule's Return decides it, else the transfer's outcome.
  // Touches no state, so any thread may call it.
  static void answerTransfer(Outcome& out, const TransferRecord& transfer);

  // The next notification of a running subscription, or nothing once it is gone.
  std::optional<SimMessage> notify(const SubKey& key);
  uint32_t intervalOf(const SubKey& key) const;

  // Forgets a closed connection's subscriptions; returns them so their timers can be cancelled.
  std::vector<SubKey> dropConnection(uint64_t connection);

  std::vector<SessionInfo> sessions() const;
  std::size_t subscriptionCount() const { return m_subscriptions.size(); }

 private:
  using Session = SessionEntry;
  struct Request;
  // One request's answer: fills out.reply and, when the request takes effect, changes the state.
  using Handler = void (DeviceVantor::*)(Request& rq, Outcome& out);
  struct Route {
    const char* name;
    Handler handler;
    bool needsOpen;  // runs on the device, so only on an open session
  };
  // Request name to handler; a request is added with one entry here and one handler below.
  static const Route kRoutes[];

  const Rule* matchRule(const Request& rq) const;
  void answer(Request& rq, Outcome& out);
  void onAcknowledge(Request& rq, Outcome& out);
  void onConfigSession(Request& rq, Outcome& out);
  void onConfigPorts(Request& rq, Outcome& out);
  void onStartSession(Request& rq, Outcome& out);
  void onStopSession(Request& rq, Outcome& out);
  void onDeleteSession(Request& rq, Outcome& out);
  void onLoadConfig(Request& rq, Outcome& out);
  void onWriteConfig(Request& rq, Outcome& out);
  void onCustomizedCommand(Request& rq, Outcome& out);
  void onRunRecordedFile(Request& rq, Outcome& out);
  void onGetAllPorts(Request& rq, Outcome& out);
  void onGetPortStatus(Request& rq, Outcome& out);
  void onRequestPortStats(Request& rq, Outcome& out);
  void onDeletePortStats(Request& rq, Outcome& out);
  void onRequestPolling(Request& rq, Outcome& out);
  void onDeletePolling(Request& rq, Outcome& out);
  void setOpen(Request& rq, Outcome& out, bool open);
  void transferFile(Request& rq, Outcome& out, bool upload);
  std::string configurationText(const Session* s, uint32_t sessionId) const;
  void subscribe(Request& rq, Outcome& out, SubKind kind);
  void unsubscribe(Request& rq, Outcome& out, SubKind kind);

  SimMessage portStats(const Subscription& sub, const Session* s, uint32_t notifierId) const;
  SimMessage vmwareStats(const Subscription& sub, uint32_t notifierId) const;
  SimMessage polling(const Subscription& sub, uint32_t notifierId) const;

  SessionTable m_sessions;
  std::map<SubKey, Subscription> m_subscriptions;
};

}  // namespace vantor_sim
