#pragma once
// The open Device Vantor's answers: every request is carried out on the device its session names, on that
// session's own worker thread, and answered when the device is done. The session table is the simulator's.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DeviceLink.h"
#include "SessionWorker.h"
#include "vantor_sim/Backend.h"
#include "vantor_sim/FileTransfer.h"
#include "vantor_sim/SessionTable.h"

namespace vantor_agent {

struct AgentSettings {
  // Makes the link of a new session (SSH or telnet with the agent's host keys and key files).
  std::function<std::unique_ptr<DeviceLink>()> makeLink;
  // Where the devices reach the host's file servers: by default the request's IpAddr on the standard ports.
  vantor_sim::FileServerAddress fileServers;
  std::chrono::seconds defaultWait{30};  // for a request whose WaitTime is 0
  // The session a replay file names for itself, empty when it names none; throws when it cannot be read.
  std::function<std::string(const std::string& file)> replaySession;
};

class AgentBackend : public vantor_sim::Backend {
 public:
  explicit AgentBackend(AgentSettings settings);
  ~AgentBackend() override;

  void start(vantor_sim::ReplySink& sink) override;
  void request(uint64_t connection, uint32_t correlationId, const vantor_sim::SimMessage& request) override;
  void connectionClosed(uint64_t connection) override;
  void stop() override;
  std::vector<vantor_sim::SessionInfo> sessions() const override;
  std::size_t subscriptionCount() const override;

 private:
  struct Call;
  using Handler = void (AgentBackend::*)(Call& call);
  struct Route {
    const char* name;
    Handler handler;
  };
  static const Route kRoutes[];

  void onConfigDeviceVantor(Call& call);
  void onConfigSession(Call& call);
  void onConfigPorts(Call& call);
  void onStartSession(Call& call);
  void onStopSession(Call& call);
  void onDeleteSession(Call& call);
  void onTestCase(Call& call);  // load, write, reset, custom command, ports, port status
  void onRunRecordedFile(Call& call);
  void onRequestNotification(Call& call);
  void onDeleteNotification(Call& call);

  // The session's entry and worker, under m_mutex; a failed reply is sent and null returned when the
  // session cannot take the request (unknown, VMware, or not open when `needsOpen`).
  std::shared_ptr<SessionWorker> workerFor(Call& call, bool needsOpen, vantor_sim::SessionEntry& copy);
  void failReply(Call& call, const std::string& why, const std::string& status = "UNKNOWN_ERROR");
  Values valuesFor(const vantor_sim::SessionEntry& s, const vantor_sim::SimMessage& m) const;
  Clock::time_point deadlineOf(const vantor_sim::SimMessage& m) const;
  std::string testCasePath(const std::string& file) const;
  // Runs a file, reopening the link first when the device dropped it since the session was started.
  RunResult runOn(DeviceLink& link, uint32_t sessionId, const std::string& file, const Values& values,
                  Clock::time_point deadline);
  void markOpen(uint32_t sessionId, bool open);
  void reapRetired();

  AgentSettings m_settings;
  vantor_sim::ReplySink* m_sink = nullptr;
  mutable std::mutex m_mutex;  // guards everything below
  vantor_sim::SessionTable m_table;
  std::map<uint32_t, std::shared_ptr<SessionWorker>> m_workers;
  std::vector<std::shared_ptr<SessionWorker>> m_retired;  // deleted sessions finishing their work
  std::string m_workspace;
  bool m_stopped = true;
};

}  // namespace vantor_agent
