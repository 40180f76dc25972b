/*
 * Works out the simulated device's answers and notifications without touching a socket or a timer.
 * handle() finds the session and the scenario rule, then the route's handler fills the reply and,
 * unless the reply is held back, changes sessions or subscriptions. A file transfer is only
 * described in the outcome; the reply is finished by answerTransfer() once its result is known.
 * Subscriptions are reported by key when they start or stop, and notify() builds each of their
 * messages. These calls share the session table and the subscription map without a lock, so they
 * must not overlap.
 */
#include "DeviceVantor.h"

#include <algorithm>
#include <set>

#include "vantor_sim/Endpoint.h"

namespace vantor_sim {

namespace {

// Used by GetAllPorts when no rule lists ports and the session has none. The two arrays are paired
// by index.
const char* const kDefaultPorts[] = {"GigabitEthernet0/0", "GigabitEthernet0/1", "GigabitEthernet0/2"};
const char* const kDefaultPortStatus[] = {"UP", "UP", "DOWN"};

}  // namespace

// What one request needs while it is answered, with the precedence between a scenario rule and the
// simulator's own answer. It refers to the message and the scenario instead of copying them, so it
// must not outlive the handle() call that builds it.
struct DeviceVantor::Request {
  uint64_t connection;
  const SimMessage& msg;
  const Scenario& scenario;
  const Rule* rule = nullptr;
  uint32_t sessionId = 0;
  Session* session = nullptr;  // known session of SessionId, if any
  bool effective = true;       // the reply is sent, so the request may change the state
  std::string notOpen{};       // why a request that needs an open session is refused; empty when it is open

  // Bool Return: the rule's, else false when the rule gives a failing status, else the simulator's own.
  bool ok() const { return ok(notOpen.empty()); }
  // The order matters when a rule sets several fields: returnValue comes first here but last in
  // status(). A rule with returnValue true and errNo "TIMEOUT" gives true here and "TIMEOUT"
  // there.
  bool ok(bool own) const {
    if (rule && rule->returnValue) return *rule->returnValue;
    if (rule && rule->returnStatus) return *rule->returnStatus == "NONE";
    if (rule && rule->errNo) return *rule->errNo == "NONE";
    return own;
  }
  // Status-text Return / ErrNo.
  std::string status() const { return status(notOpen.empty() ? "NONE" : "SESSION_NOT_OPEN"); }
  // A bool carries no status text, so returnValue is translated only when the rule has neither
  // returnStatus nor errNo.
  std::string status(const std::string& own) const {
    if (rule && rule->returnStatus) return *rule->returnStatus;
    if (rule && rule->errNo) return *rule->errNo;
    if (rule && rule->returnValue) return *rule->returnValue ? "NONE" : "UNKNOWN_ERROR";
    return own;
  }
  // Takes the first text that applies: the rule's, even on success; nothing on success; the
  // caller's reason; the reason the session is not open; a generic text naming the request.
  std::string errorInfo(bool success, const std::string& own = std::string()) const {
    if (rule && rule->errorInfo) return *rule->errorInfo;
    if (success) return std::string();
    if (!own.empty()) return own;
    return notOpen.empty() ? "simulated failure of " + msg.request : notOpen;
  }
  // The bool Return and ErrorInfo of a reply; `own` is the simulator's reason for a failure.
  void plain(SimMessage& r, bool success, const std::string& own = std::string()) const {
    r.add("Return", SimValue::boolean(success));
    r.add("ErrorInfo", SimValue::text(errorInfo(success, own)));
  }
  // The same for a request the simulator itself never refuses; returns whether it succeeded.
  bool plainOk(SimMessage& r) const {
    const bool success = ok();
    plain(r, success);
    return success;
  }
  // ColumnCount and Result of a command reply.
  void columns(SimMessage& r, bool success) const {
    std::vector<std::string> result = {"1", "2", "3"};
    // A failure clears only the built-in columns; a rule's result is sent even with a failing
    // reply.
    if (!success) result.clear();
    if (rule && rule->result) result = *rule->result;
    // ColumnCount is 16 bits wide, so the size is capped before the cast; 65536 entries would
    // otherwise wrap to 0. The Result list itself is not cut.
    uint16_t count = static_cast<uint16_t>(std::min<std::size_t>(result.size(), UINT16_MAX));
    if (rule && rule->columnCount) count = *rule->columnCount;
    r.add("ColumnCount", SimValue::u16(count));
    r.add("Result", SimValue::texts(result));
  }
  std::string portStatus(const std::string& port) const {
    if (rule) {
      auto it = rule->portStatus.find(port);
      if (it != rule->portStatus.end()) return it->second;
    }
    return "UP";
  }
  SubKey subKey(SubKind kind) const {
    // The key joins connection, kind and notifier id, so two peers can use the same id, and so can
    // one peer's polling and port statistics. A missing id counts as 0.
    return SubKey{connection, kind, static_cast<uint32_t>(msg.unsignedValue("asyncNotifierId"))};
  }
};

// The flag tells whether the session must be open. Deleting a notification does not need that, so
// a subscription can be ended after its session has closed. The flag alone refuses nothing:
// answer() records the reason and a rule may still override it.
const DeviceVantor::Route DeviceVantor::kRoutes[] = {
    {"Dut_1.ConfigDeviceVantor", &DeviceVantor::onAcknowledge, false},
    {"Dut_1.ConfigSession", &DeviceVantor::onConfigSession, false},
    {"Dut_1.ConfigPorts", &DeviceVantor::onConfigPorts, false},
    {"Dut_1.StartSession", &DeviceVantor::onStartSession, false},
    {"Dut_1.StopSession", &DeviceVantor::onStopSession, false},
    {"Dut_1.DeleteSession", &DeviceVantor::onDeleteSession, false},
    {"Dut_1.LoadConfig", &DeviceVantor::onLoadConfig, true},
    {"Dut_1.WriteConfig", &DeviceVantor::onWriteConfig, true},
    {"Dut_1.Reset", &DeviceVantor::onAcknowledge, true},
    {"Dut_1.CustomizedCommand", &DeviceVantor::onCustomizedCommand, true},
    // A replay runs on the dummy session, which is declared but never opened.
    {"Dut_1.RunRecordedFile", &DeviceVantor::onRunRecordedFile, false},
    {"Dut_1.GetAllPorts", &DeviceVantor::onGetAllPorts, true},
    {"Dut_1.GetPortStatus", &DeviceVantor::onGetPortStatus, true},
    {"Dut_1.RequestPortStatsNotification", &DeviceVantor::onRequestPortStats, true},
    {"Dut_1.DeletePortStatsNotification", &DeviceVantor::onDeletePortStats, false},
    {"Dut_1.RequestPollingNotification", &DeviceVantor::onRequestPolling, true},
    {"Dut_1.DeletePollingNotification", &DeviceVantor::onDeletePolling, false},
};

// Does not wait or send: delay, wire fault and connection drop are handed back in the outcome.
// State changes are made here, before any delay the rule asks for.
Outcome DeviceVantor::handle(uint64_t connection, const SimMessage& request, const Scenario& scenario) {
  Request rq{connection, request, scenario};
  rq.sessionId = static_cast<uint32_t>(request.unsignedValue("SessionId"));
  // A missing SessionId reads as 0, so without this test such a request would be tied to a session
  // with handle 0.
  if (request.find("SessionId")) rq.session = m_sessions.find(rq.sessionId);
  // Must follow the session lookup, since matching uses the session's name and files.
  rq.rule = matchRule(rq);

  Outcome out;
  if (rq.rule) {
    out.delayMs = rq.rule->delayMs;
    out.drop = rq.rule->dropConnection;
    out.sendReply = !rq.rule->noReply && !rq.rule->dropConnection;
    out.wireFault = rq.rule->wireFault;
    out.floodCount = rq.rule->floodCount;
  }
  // A request the peer never sees answered changes nothing here either.
  rq.effective = out.sendReply;
  out.reply.request = request.request;
  out.reply.msgType = 0;
  answer(rq, out);
  return out;
}

// The first rule matching the request's name, its session's name and its test-case file.
const Rule* DeviceVantor::matchRule(const Request& rq) const {
  const SimMessage& m = rq.msg;
  const std::string& name = m.request;
  std::string sessionName = rq.session ? rq.session->name : std::string();
  std::string testCase = m.text("TestCaseFile");
  // The session may not exist yet or may be getting a new name, so the message's own values are
  // matched, not the stored ones.
  if (name == "Dut_1.ConfigSession") {
    sessionName = m.text("SessionName");
    testCase = m.text("StartSessionTestCaseFile");
  } else if (name == "Dut_1.StartSession" && rq.session) {
    // Start and stop are matched by the files given when the session was configured.
    testCase = rq.session->startFile;
  } else if (name == "Dut_1.StopSession" && rq.session) {
    testCase = rq.session->stopFile;
  } else if (name == "Dut_1.DeletePortStatsNotification" || name == "Dut_1.DeletePollingNotification") {
    // A delete is matched by the session and test case its subscription was started with, so the
    // same patterns can cover both requests. For an unknown notifier id the values taken from the
    // message stand.
    SubKind kind = name == "Dut_1.DeletePollingNotification" ? SubKind::Polling : SubKind::PortStats;
    auto sub = m_subscriptions.find(rq.subKey(kind));
    if (sub != m_subscriptions.end()) {
      if (const Session* s = m_sessions.find(sub->second.sessionId)) sessionName = s->name;
      testCase = sub->second.testCase;
    }
  }
  return rq.scenario.match(name, sessionName, testCase);
}

// Finds the handler by exact name. A session that is not open is left for the handler to refuse,
// because a rule may turn that into success. For an unknown request the rule can change the error
// text but not the false Return.
void DeviceVantor::answer(Request& rq, Outcome& out) {
  for (const Route& route : kRoutes) {
    if (rq.msg.request != route.name) continue;
    if (route.needsOpen && !(rq.session && rq.session->open))
      rq.notOpen = SessionTable::notOpenText(rq.sessionId, rq.session);
    return (this->*route.handler)(rq, out);
  }
  rq.plain(out.reply, false, "unknown request " + rq.msg.request);
}

void DeviceVantor::onAcknowledge(Request& rq, Outcome& out) { rq.plainOk(out.reply); }

void DeviceVantor::onLoadConfig(Request& rq, Outcome& out) { transferFile(rq, out, false); }

void DeviceVantor::onWriteConfig(Request& rq, Outcome& out) { transferFile(rq, out, true); }

// The device fetches (load) or stores (write) the file; the server does it before the reply goes out, and
// the reply is made after it (answerTransfer).
void DeviceVantor::transferFile(Request& rq, Outcome& out, bool upload) {
  const std::string protocol = rq.rule && rq.rule->transfer ? *rq.rule->transfer : "tftp";
  // A refused request moves nothing, and neither does one the peer never sees answered.
  if (!rq.ok() || !rq.effective || protocol == "none") {
    // With "none" and no refusal this reports success although no file is moved.
    rq.plainOk(out.reply);
    return;
  }
  const SimMessage& m = rq.msg;
  PendingTransfer t;
  t.sessionId = rq.sessionId;
  // A rule that sets a result overrides the real outcome of the transfer. Rules that refuse the
  // request have returned above, so what is left is a forced success: errNo "NONE" gives Return
  // true even if the transfer fails.
  t.ruleDecides = rq.rule && (rq.rule->returnValue || rq.rule->returnStatus || rq.rule->errNo);
  // Asking as if for a success yields the rule's text or nothing, which lets answerTransfer() see
  // whether a failure still needs its reason.
  t.ruleErrorInfo = rq.errorInfo(true);
  t.job.upload = upload;
  t.job.protocol = protocol;
  t.job.host = m.text("IpAddr");
  t.job.file = m.text(upload ? "FileNameToSave" : "SourceFileName");
  // Seconds, 30 when absent and at most 60, so 300 becomes 60. The cap is applied to the 64-bit
  // value before the cast, so a huge number cannot wrap to a small one.
  t.job.timeoutSec = static_cast<uint32_t>(std::min<uint64_t>(m.unsignedValue("WaitTime", 30), 60));
  // Built now, so the upload holds the session as it was when the request was handled.
  if (upload) t.job.content = configurationText(rq.session, rq.sessionId);
  out.transfer = std::move(t);
}

// Completes the reply that transferFile() left without Return and ErrorInfo. Call it once, and
// only for an outcome that has a transfer.
void DeviceVantor::answerTransfer(Outcome& out, const TransferRecord& transfer) {
  const PendingTransfer& t = *out.transfer;
  const bool success = t.ruleDecides || transfer.ok;
  // A failed transfer gives its reason unless the rule gave one.
  std::string info = t.ruleErrorInfo;
  if (!success && info.empty()) info = transfer.error;
  out.reply.add("Return", SimValue::boolean(success));
  out.reply.add("ErrorInfo", SimValue::text(info));
}

// The session is null when a rule lets an upload through for an unknown handle; the text then has
// just its first and last lines.
std::string DeviceVantor::configurationText(const Session* s, uint32_t sessionId) const {
  std::string text = "! configuration of session " + std::to_string(sessionId) + ", saved by vantor-sim\n";
  if (s) {
    text += "hostname " + (s->name.empty() ? std::string("device") : s->name) + "\n";
    if (!s->host.empty()) text += "ip host " + s->host + "\n";
    for (const auto& p : s->ports) text += "interface " + p.second + "\n no shutdown\n";
  }
  return text + "end\n";
}

void DeviceVantor::onConfigSession(Request& rq, Outcome& out) {
  // plainOk() comes first so that the reply is filled in whether or not the state may change.
  if (!rq.plainOk(out.reply) || !rq.effective) return;
  m_sessions.configure(rq.sessionId, rq.msg);
}

// Replaces the session's ports. A port the rule calls invalid is reported by id and not declared,
// while Return stays true. For ids 1 and 2 named "a" and "b", with "b" invalid, InvalidPortList
// holds 2 and the session keeps port 1.
void DeviceVantor::onConfigPorts(Request& rq, Outcome& out) {
  std::vector<uint32_t> ids = rq.msg.u32List("PortIdList");
  std::vector<std::string> names = rq.msg.textList("PortList");
  const std::string own = SessionTable::portListMismatch(rq.msg);
  const bool success = rq.ok(own.empty());
  rq.plain(out.reply, success, own);
  std::vector<uint32_t> invalid;
  std::vector<std::pair<uint32_t, std::string>> accepted;
  // names is indexed by positions in ids, so mismatched lists must not reach the loop. When a rule
  // forces success on a mismatch, nothing is paired and an answered request leaves the session
  // without ports.
  if (success && own.empty()) {
    std::set<std::string> rejected;
    if (rq.rule) rejected.insert(rq.rule->invalidPorts.begin(), rq.rule->invalidPorts.end());
    for (std::size_t k = 0; k < ids.size(); ++k) {
      if (rejected.count(names[k])) {
        invalid.push_back(ids[k]);
      } else {
        accepted.emplace_back(ids[k], names[k]);
      }
    }
  }
  out.reply.add("InvalidPortList", SimValue::u32s(invalid));
  // at() creates an unknown session, so ports may be declared before ConfigSession arrives.
  if (success && rq.effective) m_sessions.at(rq.sessionId).ports = std::move(accepted);
}

void DeviceVantor::onStartSession(Request& rq, Outcome& out) { setOpen(rq, out, true); }

void DeviceVantor::onStopSession(Request& rq, Outcome& out) { setOpen(rq, out, false); }

// An unknown handle is not refused; at() creates an entry for it. Running subscriptions are left
// alone and see the new state at their next notification.
void DeviceVantor::setOpen(Request& rq, Outcome& out, bool open) {
  if (rq.plainOk(out.reply) && rq.effective) m_sessions.at(rq.sessionId).open = open;
}

void DeviceVantor::onDeleteSession(Request& rq, Outcome& out) {
  // Subscriptions of the session stay in place, so notify() has to cope with a session that is
  // gone.
  if (rq.plainOk(out.reply) && rq.effective) m_sessions.erase(rq.sessionId);
}

void DeviceVantor::onCustomizedCommand(Request& rq, Outcome& out) {
  const bool success = rq.plainOk(out.reply);
  rq.columns(out.reply, success);
}

// A replay runs on a session declared before, the dummy session of the plug-in's dummy device.
void DeviceVantor::onRunRecordedFile(Request& rq, Outcome& out) {
  const bool declared = rq.session != nullptr;
  // Return is a status text here, and success is judged from the final text. A rule with errNo
  // "TIMEOUT" thus also drops the built-in columns, even for a declared session.
  const std::string status = rq.status(declared ? "NONE" : "INVALID_PARAM");
  const std::string own =
      declared ? std::string() : "session " + std::to_string(rq.sessionId) + " is not declared";
  out.reply.add("Return", SimValue::text(status));
  out.reply.add("ErrorInfo", SimValue::text(rq.errorInfo(status == "NONE", own)));
  rq.columns(out.reply, status == "NONE");
}

// Names come from the rule, else from the session, else from the defaults. An empty list in the
// rule counts as an answer and suppresses the defaults. A failed request gets two empty lists.
void DeviceVantor::onGetAllPorts(Request& rq, Outcome& out) {
  std::vector<std::string> ports, statuses;
  if (rq.plainOk(out.reply)) {
    const bool ruleLists = rq.rule && rq.rule->portList;
    if (ruleLists) {
      ports = *rq.rule->portList;
    } else if (rq.session) {
      for (const auto& p : rq.session->ports) ports.push_back(p.second);
    }
    if (ports.empty() && !ruleLists) {
      for (std::size_t k = 0; k < 3; ++k) {
        ports.push_back(kDefaultPorts[k]);
        // portStatus() answers "UP" for a port the rule does not name, which would hide the
        // default "DOWN" of the third port.
        bool named = rq.rule && rq.rule->portStatus.count(ports.back());
        statuses.push_back(named ? rq.portStatus(ports.back()) : kDefaultPortStatus[k]);
      }
    } else {
      for (const auto& p : ports) statuses.push_back(rq.portStatus(p));
    }
    // Replaces the computed statuses as a whole, so its length may differ from that of PortList.
    if (rq.rule && rq.rule->portStatusList) statuses = *rq.rule->portStatusList;
  }
  out.reply.add("PortList", SimValue::texts(ports));
  out.reply.add("PortStatusList", SimValue::texts(statuses));
}

// The result is ErrNo, not a bool. INVALID_PARAM counts as success for ErrorInfo, so no failure
// text is made up for it, and the statuses are still listed.
void DeviceVantor::onGetPortStatus(Request& rq, Outcome& out) {
  const std::string status = rq.status();
  const bool success = status == "NONE" || status == "INVALID_PARAM";
  std::vector<std::string> statuses;
  // A rule's list is sent whatever the status. Without one, only the two statuses tested below
  // suppress the list; "TIMEOUT", for example, does not.
  if (rq.rule && rq.rule->portStatusList) {
    statuses = *rq.rule->portStatusList;
  } else if (status != "SESSION_NOT_OPEN" && status != "UNKNOWN_ERROR") {
    // One entry per requested id, declared or not, keeps the list parallel to PortIdList.
    for (uint32_t id : rq.msg.u32List("PortIdList"))
      statuses.push_back(rq.portStatus(rq.session ? rq.session->portName(id) : std::string()));
  }
  out.reply.add("ErrNo", SimValue::text(status));
  out.reply.add("ErrorInfo", SimValue::text(rq.errorInfo(success)));
  out.reply.add("PortStatusList", SimValue::texts(statuses));
}

void DeviceVantor::onRequestPortStats(Request& rq, Outcome& out) { subscribe(rq, out, SubKind::PortStats); }

void DeviceVantor::onDeletePortStats(Request& rq, Outcome& out) { unsubscribe(rq, out, SubKind::PortStats); }

void DeviceVantor::onRequestPolling(Request& rq, Outcome& out) { subscribe(rq, out, SubKind::Polling); }

void DeviceVantor::onDeletePolling(Request& rq, Outcome& out) { unsubscribe(rq, out, SubKind::Polling); }

// Starts (or replaces) the subscription of the request's notifier id.
void DeviceVantor::subscribe(Request& rq, Outcome& out, SubKind kind) {
  if (!rq.plainOk(out.reply) || !rq.effective) return;
  const SimMessage& m = rq.msg;
  Subscription sub;
  sub.sessionId = rq.sessionId;
  sub.testCase = m.text("TestCaseFile");
  sub.portIds = m.u32List("PortIdList");
  // Copied, so loading another scenario later does not change a subscription already running.
  if (rq.rule) sub.notify = rq.rule->notify;
  if (kind == SubKind::Polling && rq.rule) {
    // A polling rule may give columnCount and result outside notify; those under notify win.
    if (!sub.notify.columnCount) sub.notify.columnCount = rq.rule->columnCount;
    if (!sub.notify.result) sub.notify.result = rq.rule->result;
  }
  // The last value set wins: request, scenario, then rule. With 1000 in the request, 200 in the
  // scenario and 500 in the rule, the interval is 500, raised to kMinIntervalMs if that is larger.
  uint32_t interval = static_cast<uint32_t>(m.unsignedValue("asyncNotifierIntervalMsec", 5000));
  if (rq.scenario.notifyIntervalMs) interval = *rq.scenario.notifyIntervalMs;
  if (sub.notify.intervalMs) interval = *sub.notify.intervalMs;
  sub.intervalMs = std::max(interval, kMinIntervalMs);
  const SubKey key = rq.subKey(kind);
  // A subscription with the same key is overwritten, so its tick count starts afresh.
  m_subscriptions[key] = std::move(sub);
  out.started = key;
}

void DeviceVantor::unsubscribe(Request& rq, Outcome& out, SubKind kind) {
  if (!rq.plainOk(out.reply) || !rq.effective) return;
  const SubKey key = rq.subKey(kind);
  // Deleting an unknown notifier id is still answered normally, but stopped stays unset because
  // nothing ended.
  if (m_subscriptions.erase(key)) out.stopped = key;
}

// Builds the next message of a subscription, or nothing when it no longer exists. Each call
// advances the tick that the simulated numbers are computed from, so calling it more often than
// once per interval makes the counters run ahead.
std::optional<SimMessage> DeviceVantor::notify(const SubKey& key) {
  auto it = m_subscriptions.find(key);
  if (it == m_subscriptions.end()) return std::nullopt;
  ++it->second.tick;
  // Looked up on each call, since the session may have been closed, re-configured or deleted
  // meanwhile; null is a normal result.
  const Session* session = m_sessions.find(it->second.sessionId);
  // A request without ports asks for every port the session declared, as they are now.
  Subscription sub = it->second;
  if (sub.portIds.empty() && session) {
    // Only the copy is filled; storing the ids would freeze the list at the first notification.
    for (const auto& p : session->ports) sub.portIds.push_back(p.first);
  }

  // A non-zero msgType turns each notification into an error report, whatever the session's state.
  // Its name still follows the subscription kind and the session type.
  if (sub.notify.msgType && *sub.notify.msgType != 0) {
    SimMessage n;
    n.request = key.kind == SubKind::Polling    ? "Dut_1.PollingNotify"
                : session && session->type == 2 ? "Dut_1.PortStatsVmwareNotify"
                                                : "Dut_1.PortStatsNotify";
    n.msgType = *sub.notify.msgType;
    n.add("asyncNotifierId", SimValue::u32(key.notifierId));
    n.add("ErrNo", SimValue::text(sub.notify.errNo.value_or("UNKNOWN_ERROR")));
    n.add("ErrorInfo", SimValue::text(sub.notify.errorInfo.value_or("simulated error report")));
    return n;
  }
  // Polling does not look at the session, so it goes on unchanged after the session closes.
  if (key.kind == SubKind::Polling) return polling(sub, key.notifierId);
  if (session && session->type == 2) {
    if (session->open) return vmwareStats(sub, key.notifierId);
    // Its notification has no status member, so a closed VMware session is told as an error report.
    SimMessage n;
    n.request = "Dut_1.PortStatsVmwareNotify";
    n.msgType = 2;
    n.add("asyncNotifierId", SimValue::u32(key.notifierId));
    n.add("ErrNo", SimValue::text("SESSION_NOT_OPEN"));
    n.add("ErrorInfo", SimValue::text(SessionTable::notOpenText(sub.sessionId, session)));
    return n;
  }
  return portStats(sub, session, key.notifierId);
}

// 0 stands for a subscription that no longer exists.
uint32_t DeviceVantor::intervalOf(const SubKey& key) const {
  auto it = m_subscriptions.find(key);
  return it == m_subscriptions.end() ? 0 : it->second.intervalMs;
}

// Counters grow with the tick and scale with the port's position. At tick 3 the second port (k =
// 1, scale 2) gets TotalTxCount 3 * 1000 * 2 = 6000, TotalRxCount 5400, TotalTxRate 203 and
// TotalRxRate 183. A closed or deleted session gives empty lists.
SimMessage DeviceVantor::portStats(const Subscription& sub, const Session* s, uint32_t notifierId) const {
  SimMessage n;
  n.request = "Dut_1.PortStatsNotify";
  n.add("asyncNotifierId", SimValue::u32(notifierId));
  bool open = s && s->open;
  // The rule's errNo and errorInfo apply only while the session is open; otherwise
  // SESSION_NOT_OPEN and its reason take their place.
  std::string status = open ? sub.notify.errNo.value_or("NONE") : "SESSION_NOT_OPEN";
  SimValue ids = SimValue::array(VType::UInt32);
  SimValue results = SimValue::array(VType::Struct);
  if (open) {
    const std::string stamp = LocalTimestamp();
    for (std::size_t k = 0; k < sub.portIds.size(); ++k) {
      const int64_t scale = static_cast<int64_t>(k + 1);
      const int64_t t = static_cast<int64_t>(sub.tick);
      ids.items.push_back(SimValue::u32(sub.portIds[k]));
      SimValue e = SimValue::structure();
      e.add("Timestamp", SimValue::text(stamp));
      e.add("TotalTxCount", SimValue::i64(t * 1000 * scale));
      e.add("TotalRxCount", SimValue::i64(t * 900 * scale));
      e.add("TotalTxRate", SimValue::i64(100 * scale + t));
      e.add("TotalRxRate", SimValue::i64(90 * scale + t));
      results.items.push_back(std::move(e));
    }
  }
  n.add("PortIdList", std::move(ids));
  n.add("ResultList", std::move(results));
  n.add("ErrNo", SimValue::text(status));
  std::string info = open ? sub.notify.errorInfo.value_or("") : SessionTable::notOpenText(sub.sessionId, s);
  n.add("ErrorInfo", SimValue::text(info));
  return n;
}

// The CPU and NIC entries of all ports go into two flat lists, and the count lists tell how many
// belong to each port, in port order. For ports 7 and 8 without rule counts, CpuCountList is 2, 1
// and CpuResultList has three entries: two for port 7, then one for port 8.
SimMessage DeviceVantor::vmwareStats(const Subscription& sub, uint32_t notifierId) const {
  SimMessage n;
  n.request = "Dut_1.PortStatsVmwareNotify";
  const std::string stamp = LocalTimestamp();
  const uint64_t t = sub.tick;
  SimValue ids = SimValue::array(VType::UInt32);
  SimValue vmware = SimValue::array(VType::Struct);
  SimValue cpuCounts = SimValue::array(VType::UInt16);
  SimValue cpus = SimValue::array(VType::Struct);
  SimValue nicCounts = SimValue::array(VType::UInt16);
  SimValue nics = SimValue::array(VType::Struct);
  for (std::size_t k = 0; k < sub.portIds.size(); ++k) {
    // Defaults alternate 2, 1, 2 by position. A rule's count, 0 included, applies to every port.
    const uint16_t cpuCount = sub.notify.cpuCount.value_or(k % 2 == 0 ? 2 : 1);
    const uint16_t nicCount = sub.notify.nicCount.value_or(1);
    ids.items.push_back(SimValue::u32(sub.portIds[k]));
    SimValue v = SimValue::structure();
    v.add("AggregateNetworkPerformance", SimValue::u64(t * 100));
    v.add("TotalCpuTimeReadyState", SimValue::u64(t * 10));
    v.add("TotalCpuTimeWaitingForSwapIn", SimValue::u64(t));
    v.add("AvgCpuPercentageUsage", SimValue::real(12.5 + static_cast<double>(k)));
    v.add("AvgCpuMhzUsage", SimValue::u64(800 + k));
    v.add("MemoryActivelyUsed", SimValue::u64(1024 * 1024 + t));
    v.add("MemoryPercentUsage", SimValue::real(42.0));
    v.add("AvgRxRate", SimValue::u64(90 + t));
    v.add("AvgTxRate", SimValue::u64(100 + t));
    // The same values go into the count lists below, so both views of a port agree.
    v.add("CpuCount", SimValue::u16(cpuCount));
    v.add("NicCount", SimValue::u16(nicCount));
    v.add("Timestamp", SimValue::text(stamp));
    vmware.items.push_back(std::move(v));
    cpuCounts.items.push_back(SimValue::u16(cpuCount));
    nicCounts.items.push_back(SimValue::u16(nicCount));
    // Numbering restarts for each port, so a CpuId or NicId identifies an entry only together with
    // its port.
    for (uint16_t c = 0; c < cpuCount; ++c) {
      SimValue e = SimValue::structure();
      e.add("CpuId", SimValue::u64(c));
      e.add("TotalCpuTimeReadyState", SimValue::u64(t * 10 + c));
      e.add("TotalCpuTimeWaitState", SimValue::u64(t * 20 + c));
      e.add("TotalCpuTimeSystemProcesses", SimValue::u64(t * 5 + c));
      e.add("TotalCpuTimeWaitingForSwapIn", SimValue::u64(t + c));
      e.add("AvgCpuMhzUsage", SimValue::u64(400 + c));
      e.add("TotalUsedCpuTime", SimValue::u64(t * 50 + c));
      cpus.items.push_back(std::move(e));
    }
    for (uint16_t c = 0; c < nicCount; ++c) {
      SimValue e = SimValue::structure();
      e.add("NicId", SimValue::u64(c));
      e.add("TotalRxPackets", SimValue::u64(t * 300 + c));
      e.add("TotalTxPackets", SimValue::u64(t * 400 + c));
      e.add("AvgRxRate", SimValue::u64(30 + c));
      e.add("AvgTxRate", SimValue::u64(40 + c));
      nics.items.push_back(std::move(e));
    }
  }
  n.add("asyncNotifierId", SimValue::u32(notifierId));
  n.add("PortIdList", std::move(ids));
  n.add("VmwareResultList", std::move(vmware));
  n.add("CpuCountList", std::move(cpuCounts));
  n.add("CpuResultList", std::move(cpus));
  n.add("NicCountList", std::move(nicCounts));
  n.add("NicResultList", std::move(nics));
  return n;
}

// Without a rule's result there are two text columns, the tick and ten times the tick: "3" and
// "30" at tick 3.
SimMessage DeviceVantor::polling(const Subscription& sub, uint32_t notifierId) const {
  SimMessage n;
  n.request = "Dut_1.PollingNotify";
  std::vector<std::string> result = {std::to_string(sub.tick), std::to_string(sub.tick * 10)};
  if (sub.notify.result) result = *sub.notify.result;
  // The default count stops at 10 while the list is sent whole: 12 texts give ColumnCount 10 and
  // 12 entries in Result.
  uint16_t count =
      sub.notify.columnCount.value_or(static_cast<uint16_t>(std::min<std::size_t>(result.size(), 10)));
  n.add("asyncNotifierId", SimValue::u32(notifierId));
  n.add("ErrorInfo", SimValue::text(sub.notify.errorInfo.value_or("")));
  n.add("ColumnCount", SimValue::u16(count));
  n.add("Result", SimValue::texts(result));
  n.add("ErrNo", SimValue::text(sub.notify.errNo.value_or("NONE")));
  return n;
}

// Removes the subscriptions of one connection and returns their keys, so the caller can end what
// it runs for them. Sessions are not tied to a connection and stay.
std::vector<SubKey> DeviceVantor::dropConnection(uint64_t connection) {
  std::vector<SubKey> gone;
  for (auto it = m_subscriptions.begin(); it != m_subscriptions.end();) {
    if (it->first.connection == connection) {
      gone.push_back(it->first);
      // erase() returns the following element; advancing the erased iterator would be undefined.
      it = m_subscriptions.erase(it);
    } else {
      ++it;
    }
  }
  return gone;
}

std::vector<SessionInfo> DeviceVantor::sessions() const { return m_sessions.snapshot(); }

}  // namespace vantor_sim
