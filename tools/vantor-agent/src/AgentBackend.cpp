#include "AgentBackend.h"

#include <algorithm>

#include "vantor_sim/Endpoint.h"

namespace vantor_agent {

using vantor_sim::SessionEntry;
using vantor_sim::SessionTable;
using vantor_sim::SimMessage;
using vantor_sim::SimValue;
using vantor_sim::VType;

namespace {

constexpr uint8_t kVmware = 2;
constexpr uint32_t kMinIntervalMs = 100;  // a tiny interval from a peer would keep the device busy
constexpr std::chrono::milliseconds kAnswerMargin{900};
const char kNoVmware[] = "this Device Vantor collects no VMware statistics";

bool isPortStats(const std::string& request) { return request.find("PortStats") != std::string::npos; }

// The reply members of each request form, for success and failure alike.
void plain(SimMessage& r, bool ok, const std::string& error) {
  r.add("Return", SimValue::boolean(ok));
  r.add("ErrorInfo", SimValue::text(ok ? std::string() : error));
}

void columns(SimMessage& r, const std::vector<std::string>& values) {
  r.add("ColumnCount", SimValue::u16(static_cast<uint16_t>(std::min<std::size_t>(values.size(), UINT16_MAX))));
  r.add("Result", SimValue::texts(values));
}

}  // namespace

struct AgentBackend::Call {
  uint64_t connection;
  uint32_t correlationId;
  SimMessage msg;
  uint32_t sessionId;

  SimMessage reply() const {
    SimMessage r;
    r.request = msg.request;
    return r;
  }
};

const AgentBackend::Route AgentBackend::kRoutes[] = {
    {"Dut_1.ConfigDeviceVantor", &AgentBackend::onConfigDeviceVantor},
    {"Dut_1.ConfigSession", &AgentBackend::onConfigSession},
    {"Dut_1.ConfigPorts", &AgentBackend::onConfigPorts},
    {"Dut_1.StartSession", &AgentBackend::onStartSession},
    {"Dut_1.StopSession", &AgentBackend::onStopSession},
    {"Dut_1.DeleteSession", &AgentBackend::onDeleteSession},
    {"Dut_1.LoadConfig", &AgentBackend::onTestCase},
    {"Dut_1.WriteConfig", &AgentBackend::onTestCase},
    {"Dut_1.Reset", &AgentBackend::onTestCase},
    {"Dut_1.CustomizedCommand", &AgentBackend::onTestCase},
    {"Dut_1.GetAllPorts", &AgentBackend::onTestCase},
    {"Dut_1.GetPortStatus", &AgentBackend::onTestCase},
    {"Dut_1.RunRecordedFile", &AgentBackend::onRunRecordedFile},
    {"Dut_1.RequestPortStatsNotification", &AgentBackend::onRequestNotification},
    {"Dut_1.DeletePortStatsNotification", &AgentBackend::onDeleteNotification},
    {"Dut_1.RequestPollingNotification", &AgentBackend::onRequestNotification},
    {"Dut_1.DeletePollingNotification", &AgentBackend::onDeleteNotification},
};

AgentBackend::AgentBackend(AgentSettings settings) : m_settings(std::move(settings)) {}

AgentBackend::~AgentBackend() { stop(); }

void AgentBackend::start(vantor_sim::ReplySink& sink) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sink = &sink;
  m_stopped = false;
}

void AgentBackend::stop() {
  std::map<uint32_t, std::shared_ptr<SessionWorker>> workers;
  std::vector<std::shared_ptr<SessionWorker>> retired;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    workers.swap(m_workers);
    retired.swap(m_retired);
    // Links are closed, so a session is open again only after a new StartSession.
    for (const auto& w : workers) {
      if (SessionEntry* s = m_table.find(w.first)) s->open = false;
    }
  }
  for (auto& w : workers) w.second->finish();
  workers.clear();  // joins each worker
  retired.clear();
}

void AgentBackend::request(uint64_t connection, uint32_t correlationId, const SimMessage& request) {
  Call call{connection, correlationId, request, static_cast<uint32_t>(request.unsignedValue("SessionId"))};
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopped) return;
  }
  reapRetired();
  for (const Route& route : kRoutes) {
    if (request.request == route.name) return (this->*route.handler)(call);
  }
  failReply(call, "unknown request " + request.request);
}

void AgentBackend::connectionClosed(uint64_t connection) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto& w : m_workers) w.second->cancelConnection(connection);
}

std::vector<vantor_sim::SessionInfo> AgentBackend::sessions() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_table.snapshot();
}

std::size_t AgentBackend::subscriptionCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::size_t n = 0;
  for (const auto& w : m_workers) n += w.second->periodicCount();
  return n;
}

// Each request's reply form with the reason of a failure.
void AgentBackend::failReply(Call& call, const std::string& why, const std::string& status) {
  SimMessage r = call.reply();
  const std::string& name = call.msg.request;
  if (name == "Dut_1.GetPortStatus") {
    r.add("ErrNo", SimValue::text(status));
    r.add("ErrorInfo", SimValue::text(why));
    r.add("PortStatusList", SimValue::texts({}));
  } else if (name == "Dut_1.RunRecordedFile") {
    r.add("Return", SimValue::text(status));
    r.add("ErrorInfo", SimValue::text(why));
    columns(r, {});
  } else {
    plain(r, false, why);
    if (name == "Dut_1.CustomizedCommand") columns(r, {});
    if (name == "Dut_1.GetAllPorts") {
      r.add("PortList", SimValue::texts({}));
      r.add("PortStatusList", SimValue::texts({}));
    }
    if (name == "Dut_1.ConfigPorts") r.add("InvalidPortList", SimValue::u32s({}));
  }
  m_sink->reply(call.connection, call.correlationId, std::move(r));
}

void AgentBackend::onConfigDeviceVantor(Call& call) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workspace = call.msg.text("Workspace");
  }
  SimMessage r = call.reply();
  plain(r, true, "");
  m_sink->reply(call.connection, call.correlationId, std::move(r));
}

void AgentBackend::onConfigSession(Call& call) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_table.configure(call.sessionId, call.msg);
    if (!m_workers.count(call.sessionId))
      m_workers[call.sessionId] = std::make_shared<SessionWorker>(m_settings.makeLink());
  }
  SimMessage r = call.reply();
  plain(r, true, "");
  m_sink->reply(call.connection, call.correlationId, std::move(r));
}

void AgentBackend::onConfigPorts(Call& call) {
  const std::string mismatch = SessionTable::portListMismatch(call.msg);
  if (!mismatch.empty()) return failReply(call, mismatch);
  const std::vector<uint32_t> ids = call.msg.u32List("PortIdList");
  const std::vector<std::string> names = call.msg.textList("PortList");
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& ports = m_table.at(call.sessionId).ports;
    ports.clear();
    for (std::size_t k = 0; k < ids.size(); ++k) ports.emplace_back(ids[k], names[k]);
  }
  // The device is not asked here: a port it lacks shows in its port listing and statistics.
  SimMessage r = call.reply();
  plain(r, true, "");
  r.add("InvalidPortList", SimValue::u32s({}));
  m_sink->reply(call.connection, call.correlationId, std::move(r));
}

std::shared_ptr<SessionWorker> AgentBackend::workerFor(Call& call, bool needsOpen, SessionEntry& copy) {
  std::string why, status = "UNKNOWN_ERROR";
  std::shared_ptr<SessionWorker> worker;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const SessionEntry* s = m_table.find(call.sessionId);
    auto w = m_workers.find(call.sessionId);
    if (!s || w == m_workers.end()) {
      why = SessionTable::notOpenText(call.sessionId, nullptr);
      status = "SESSION_NOT_OPEN";
    } else if (s->type == kVmware) {
      why = kNoVmware;
    } else if (needsOpen && !s->open) {
      why = SessionTable::notOpenText(call.sessionId, s);
      status = "SESSION_NOT_OPEN";
    } else {
      copy = *s;
      worker = w->second;
    }
  }
  if (!worker) failReply(call, why, status);
  return worker;
}

Clock::time_point AgentBackend::deadlineOf(const SimMessage& m) const {
  const uint64_t wait = m.unsignedValue("WaitTime", 0);
  if (wait == 0) return Clock::now() + m_settings.defaultWait;
  // The plug-in stops waiting WaitTime after it sent the request: the answer, with the cause of a failure,
  // must be on its way before then. Under a second, so the texts still name the whole WaitTime.
  const std::chrono::milliseconds bound = std::chrono::seconds(wait);
  return Clock::now() + bound - std::min(bound / 10, kAnswerMargin);
}

std::string AgentBackend::testCasePath(const std::string& file) const {
  if (file.empty() || file.front() == '/') return file;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_workspace.empty()) return file;
  return m_workspace + (m_workspace.back() == '/' ? "" : "/") + file;
}

Values AgentBackend::valuesFor(const SessionEntry& s, const SimMessage& m) const {
  Values v;
  v["HostName"] = {s.host};
  v["UserName"] = {s.userName};
  v["SessionName"] = {s.name};
  v["Password"] = {s.password, true};
  v["PrivilegedPassword"] = {s.privilegedPassword, true};
  v["TftpPort"] = {std::to_string(m_settings.fileServers.tftpPort)};
  v["FtpPort"] = {std::to_string(m_settings.fileServers.ftpPort)};
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    v["Workspace"] = {m_workspace};
  }
  std::string names;
  for (const auto& p : s.ports) names += (names.empty() ? "" : " ") + p.second;
  v["PortNames"] = {names};
  for (const char* member : {"IpAddr", "SourceFileName", "FileNameToSave"}) {
    if (m.find(member)) v[member] = {m.text(member)};
  }
  if (!m_settings.fileServers.host.empty() && m.find("IpAddr")) v["IpAddr"] = {m_settings.fileServers.host};
  if (const SimValue* a = m.find("ActiveImmediately")) v["ActiveImmediately"] = {a->b ? "1" : "0"};
  return v;
}

void AgentBackend::markOpen(uint32_t sessionId, bool open) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (SessionEntry* s = m_table.find(sessionId)) s->open = open;
}

RunResult AgentBackend::runOn(DeviceLink& link, uint32_t sessionId, const std::string& file,
                              const Values& values, Clock::time_point deadline) {
  if (!link.isOpen()) {
    SessionEntry s;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      const SessionEntry* e = m_table.find(sessionId);
      if (!e) return Failed(SessionTable::notOpenText(sessionId, nullptr));
      s = *e;
    }
    // The device dropped the connection since the session was started: connect again, once.
    try {
      link.open(s, deadline);
    } catch (const ChannelError& e) {
      return Failed("session " + s.name + ": reconnecting failed: " + e.what());
    }
    if (!s.startFile.empty()) {
      RunResult start = link.run(testCasePath(s.startFile), valuesFor(s, SimMessage()), deadline);
      if (!start.ok) return start;
    }
  }
  return link.run(testCasePath(file), values, deadline);
}

void AgentBackend::onStartSession(Call& call) {
  SessionEntry s;
  auto worker = workerFor(call, false, s);
  if (!worker) return;
  const auto deadline = deadlineOf(call.msg);
  worker->post([this, call, s, deadline](DeviceLink& link) {
    SimMessage r = call.reply();
    std::string error;
    try {
      link.close();
      link.open(s, deadline);
      if (!s.startFile.empty()) {
        RunResult start = link.run(testCasePath(s.startFile), valuesFor(s, call.msg), deadline);
        if (!start.ok) error = start.error;
      }
    } catch (const ChannelError& e) {
      error = "session " + s.name + ": " + e.what();
    }
    if (!error.empty()) link.close();
    markOpen(call.sessionId, error.empty());
    plain(r, error.empty(), error);
    m_sink->reply(call.connection, call.correlationId, std::move(r));
  });
}

void AgentBackend::onStopSession(Call& call) {
  SessionEntry s;
  auto worker = workerFor(call, false, s);
  if (!worker) return;
  const auto deadline = deadlineOf(call.msg);
  worker->post([this, call, s, deadline](DeviceLink& link) {
    std::string error;
    if (link.isOpen() && !s.stopFile.empty()) {
      RunResult stop = link.run(testCasePath(s.stopFile), valuesFor(s, call.msg), deadline);
      // A device that ends the connection on its way out has done what was asked.
      if (!stop.ok && link.isOpen()) error = stop.error;
    }
    link.close();
    markOpen(call.sessionId, false);
    SimMessage r = call.reply();
    plain(r, error.empty(), error);
    m_sink->reply(call.connection, call.correlationId, std::move(r));
  });
}

void AgentBackend::onDeleteSession(Call& call) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_table.erase(call.sessionId);
    auto w = m_workers.find(call.sessionId);
    if (w != m_workers.end()) {
      // Its queued work still runs and is answered; then it closes the link and its thread ends.
      w->second->finish();
      m_retired.push_back(std::move(w->second));
      m_workers.erase(w);
    }
  }
  SimMessage r = call.reply();
  plain(r, true, "");
  m_sink->reply(call.connection, call.correlationId, std::move(r));
}

void AgentBackend::reapRetired() {
  std::vector<std::shared_ptr<SessionWorker>> done;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::stable_partition(m_retired.begin(), m_retired.end(),
                                    [](const std::shared_ptr<SessionWorker>& w) { return !w->finished(); });
    done.assign(std::make_move_iterator(it), std::make_move_iterator(m_retired.end()));
    m_retired.erase(it, m_retired.end());
  }
  // Their threads have left their loops, so joining them here does not wait.
}

void AgentBackend::onTestCase(Call& call) {
  SessionEntry s;
  auto worker = workerFor(call, true, s);
  if (!worker) return;
  const auto deadline = deadlineOf(call.msg);
  worker->post([this, call, s, deadline](DeviceLink& link) {
    const std::string& name = call.msg.request;
    const std::string file = call.msg.text("TestCaseFile");
    Values values = valuesFor(s, call.msg);
    SimMessage r = call.reply();
    if (name == "Dut_1.GetPortStatus") {
      std::vector<std::string> statuses;
      std::string status = "NONE", error;
      // Once per port only when the test case asks for one port at a time.
      const bool perPort = link.names(testCasePath(file), "PortName");
      RunResult res;
      for (uint32_t id : call.msg.u32List("PortIdList")) {
        const std::string port = s.portName(id);
        if (perPort || statuses.empty()) {
          values["PortName"] = {port};
          res = runOn(link, call.sessionId, file, values, deadline);
        }
        if (!res.ok) {
          status = "UNKNOWN_ERROR";
          error = res.error;
          statuses.clear();
          break;
        }
        auto it = std::find_if(res.ports.begin(), res.ports.end(),
                               [&](const PortReading& p) { return p.name == port; });
        if (it == res.ports.end()) {
          status = "INVALID_PARAM";
          error += (error.empty() ? "the device lists no port " : ", ") + port;
          statuses.push_back("UNKNOWN");
        } else {
          statuses.push_back(it->status);
        }
      }
      r.add("ErrNo", SimValue::text(status));
      r.add("ErrorInfo", SimValue::text(error));
      r.add("PortStatusList", SimValue::texts(statuses));
    } else {
      RunResult res = runOn(link, call.sessionId, file, values, deadline);
      plain(r, res.ok, res.error);
      if (name == "Dut_1.CustomizedCommand") columns(r, res.columns);
      if (name == "Dut_1.GetAllPorts") {
        std::vector<std::string> ports, statuses;
        for (const auto& p : res.ports) {
          ports.push_back(p.name);
          statuses.push_back(p.status);
        }
        r.add("PortList", SimValue::texts(ports));
        r.add("PortStatusList", SimValue::texts(statuses));
      }
    }
    m_sink->reply(call.connection, call.correlationId, std::move(r));
  });
}

// A replay runs on the open session its file names (testCase's session attribute), else on the only open
// session; the plug-in sends it on its dummy session, which has no device of its own.
void AgentBackend::onRunRecordedFile(Call& call) {
  const std::string workspace = call.msg.text("Workspace");
  std::string file = call.msg.text("TestCaseFile");
  if (!file.empty() && file.front() != '/' && !workspace.empty())
    file = workspace + (workspace.back() == '/' ? "" : "/") + file;
  std::string wanted;
  try {
    if (m_settings.replaySession) wanted = m_settings.replaySession(file);
  } catch (const std::exception& e) {
    return failReply(call, e.what(), "INVALID_PARAM");
  }
  uint32_t target = 0;
  std::string open;
  SessionEntry s;
  std::shared_ptr<SessionWorker> worker;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& w : m_workers) {
      const SessionEntry* e = m_table.find(w.first);
      if (!e || !e->open) continue;
      open += (open.empty() ? "" : ", ") + e->name;
      if (wanted.empty() ? target == 0 : e->name == wanted) {
        target = w.first;
        s = *e;
        worker = w.second;
      } else if (wanted.empty()) {
        worker.reset();  // more than one: the file must say which
      }
    }
  }
  if (!worker) {
    const std::string which = open.empty() ? "none" : open;
    return failReply(call,
                     wanted.empty() ? "the replay " + file + " names no session and " +
                                          (open.empty() ? "no session is open"
                                                        : "more than one is open (" + which + ")") +
                                          "; name one with session=\"NAME\" on its testCase element"
                                    : "the replay " + file + " names session " + wanted +
                                          ", which is not open (open: " + which + ")",
                     "SESSION_NOT_OPEN");
  }
  const auto deadline = deadlineOf(call.msg);
  worker->post([this, call, s, target, file, deadline](DeviceLink& link) {
    RunResult res = runOn(link, target, file, valuesFor(s, call.msg), deadline);
    SimMessage r = call.reply();
    r.add("Return", SimValue::text(res.ok ? "NONE" : "UNKNOWN_ERROR"));
    r.add("ErrorInfo", SimValue::text(res.ok ? std::string() : res.error));
    columns(r, res.ok ? res.columns : std::vector<std::string>());
    m_sink->reply(call.connection, call.correlationId, std::move(r));
  });
}

namespace {

// A subscription's last counter reading, for the rates of the next.
struct Reading {
  Clock::time_point at;
  std::map<std::string, std::pair<int64_t, int64_t>> counts;  // port: tx, rx
  bool taken = false;
};

int64_t rate(int64_t now, int64_t before, int64_t elapsedMs) {
  if (elapsedMs <= 0 || now < before) return 0;  // a counter that went back was reset
  return (now - before) * 1000 / elapsedMs;
}

}  // namespace

void AgentBackend::onRequestNotification(Call& call) {
  SessionEntry s;
  auto worker = workerFor(call, true, s);
  if (!worker) return;
  const bool portStats = isPortStats(call.msg.request);
  const SubscriptionKey key{call.connection, portStats ? 0 : 1,
                            static_cast<uint32_t>(call.msg.unsignedValue("asyncNotifierId"))};
  const uint32_t interval =
      std::max<uint32_t>(static_cast<uint32_t>(call.msg.unsignedValue("asyncNotifierIntervalMsec", 5000)),
                         kMinIntervalMs);
  std::vector<uint32_t> portIds = call.msg.u32List("PortIdList");
  if (portIds.empty()) {
    for (const auto& p : s.ports) portIds.push_back(p.first);
  }
  const std::string file = call.msg.text("TestCaseFile");
  auto last = std::make_shared<Reading>();
  // Each reading has the interval as its bound, so a silent device cannot pile readings up.
  auto tick = [this, call, s, key, file, portIds, portStats, interval, last](DeviceLink& link) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max<uint32_t>(interval, 10000));
    RunResult res = runOn(link, call.sessionId, file, valuesFor(s, call.msg), deadline);
    SimMessage n;
    n.add("asyncNotifierId", SimValue::u32(key.notifierId));
    const std::string status = res.ok ? "NONE" : link.isOpen() ? "UNKNOWN_ERROR" : "SESSION_NOT_OPEN";
    if (!portStats) {
      n.request = "Dut_1.PollingNotify";
      n.add("ErrorInfo", SimValue::text(res.ok ? std::string() : res.error));
      columns(n, res.ok ? res.columns : std::vector<std::string>());
      n.add("ErrNo", SimValue::text(status));
      m_sink->notify(call.connection, std::move(n));
      return;
    }
    const auto now = Clock::now();
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - last->at).count();
    Reading reading{now, {}, true};
    for (const auto& c : res.counters) reading.counts[c.port] = {c.tx, c.rx};
    n.request = "Dut_1.PortStatsNotify";
    SimValue ids = SimValue::array(VType::UInt32);
    SimValue results = SimValue::array(VType::Struct);
    std::string missing;
    const std::string stamp = vantor_sim::LocalTimestamp();
    for (uint32_t id : res.ok ? portIds : std::vector<uint32_t>()) {
      const std::string port = s.portName(id);
      auto it = reading.counts.find(port);
      if (it == reading.counts.end()) {
        missing += (missing.empty() ? "" : ", ") + (port.empty() ? std::to_string(id) : port);
        continue;
      }
      auto before = last->counts.find(port);
      const bool has = last->taken && before != last->counts.end();
      ids.items.push_back(SimValue::u32(id));
      SimValue e = SimValue::structure();
      e.add("Timestamp", SimValue::text(stamp));
      e.add("TotalTxCount", SimValue::i64(it->second.first));
      e.add("TotalRxCount", SimValue::i64(it->second.second));
      e.add("TotalTxRate", SimValue::i64(has ? rate(it->second.first, before->second.first, elapsed) : 0));
      e.add("TotalRxRate", SimValue::i64(has ? rate(it->second.second, before->second.second, elapsed) : 0));
      results.items.push_back(std::move(e));
    }
    if (res.ok) *last = std::move(reading);
    n.add("PortIdList", std::move(ids));
    n.add("ResultList", std::move(results));
    n.add("ErrNo", SimValue::text(status));
    n.add("ErrorInfo", SimValue::text(!res.ok          ? res.error
                                      : missing.empty() ? std::string()
                                                        : "the device gave no counters for " + missing));
    m_sink->notify(call.connection, std::move(n));
  };
  if (portStats) {
    // The first reading gives the counts the first rates are measured from.
    worker->post([this, call, s, file, last](DeviceLink& link) {
      RunResult res = runOn(link, call.sessionId, file, valuesFor(s, call.msg), Clock::now() + std::chrono::seconds(10));
      if (!res.ok) return;
      last->at = Clock::now();
      last->taken = true;
      for (const auto& c : res.counters) last->counts[c.port] = {c.tx, c.rx};
    });
  }
  worker->every(key, std::chrono::milliseconds(interval), tick);
  SimMessage r = call.reply();
  plain(r, true, "");
  m_sink->reply(call.connection, call.correlationId, std::move(r));
}

void AgentBackend::onDeleteNotification(Call& call) {
  const SubscriptionKey key{call.connection, isPortStats(call.msg.request) ? 0 : 1,
                            static_cast<uint32_t>(call.msg.unsignedValue("asyncNotifierId"))};
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& w : m_workers) w.second->cancel(key);
  }
  SimMessage r = call.reply();
  plain(r, true, "");
  m_sink->reply(call.connection, call.correlationId, std::move(r));
}

}  // namespace vantor_agent
