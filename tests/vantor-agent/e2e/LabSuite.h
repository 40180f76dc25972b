#pragma once
// The fixture of the agent's end-to-end tests: edc-host → plug-in → vantor-agent → sshd and telnetd in the
// lab's namespaces. A test gets a folder of its own with a copy of the example library (the LinuxHost type,
// its custom commands 4 to 10 mapped to this suite's test cases in data/), starts its own agent, writes a
// project for the lab devices it was given and a sequence, and runs edc-host on them, bounded. At its end
// every agent it started is stopped and must end cleanly, and no password of the lab may show in anything
// the agent or edc-host wrote.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "AgentProcess.h"
#include "Lab.h"
#include "edc-host/HostRun.h"
#include "support/TempDir.h"

namespace agent_e2e {

using edc_host_test::HostResult;

// The custom commands this suite maps in its copy of the LinuxHost type (data/*.vxtc).
inline constexpr char kIdentity[] = "ExternalDeviceCustom4Command";     // ifindex and MAC of eth0, eth1
inline constexpr char kSessionPids[] = "ExternalDeviceCustom5Command";  // the login's processes
inline constexpr char kSleep[] = "ExternalDeviceCustom6Command";        // sleep 30
inline constexpr char kNoPrompt[] = "ExternalDeviceCustom7Command";     // waits 2 s for what never comes
inline constexpr char kFlood[] = "ExternalDeviceCustom8Command";        // 10 MiB, its first line read
inline constexpr char kFloodEnd[] = "ExternalDeviceCustom9Command";     // 10 MiB, its last line read
inline constexpr char kSlow[] = "ExternalDeviceCustom10Command";        // answers after 3 s, bound 6 s

// A session of the project, on a lab device.
struct SessionSpec {
  std::string device;   // the project's device name
  std::string session;  // the session's name
  const LabDevice* on;
  bool ssh;
  std::string password;  // empty: the device's own
};

// One step of a sequence, as YAML; `properties` is the inside of a flow mapping.
std::string Step(const std::string& command, const std::string& name, const std::string& properties,
                 bool expectFailed = false);
std::string Wait(const std::string& name, double seconds);

// edc-host running a project and a sequence against an agent.
class HostProcess {
 public:
  HostProcess(const std::string& folder, const std::vector<std::string>& args,
              const std::vector<std::pair<std::string, std::string>>& env);
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // Whether stdout shows the line of step `index` (printed when the step ends), waiting at most `bound`.
  bool WaitForStep(int index, std::chrono::milliseconds bound) const;
  // Waits for its end; killed after `bound`, which fails the test. Then reads what it left.
  HostResult Finish(std::chrono::seconds bound);

 private:
  std::string m_folder;
  pid_t m_pid;
};

class LabSuiteTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const LabDevice& Device(const std::string& name) const { return m_lab->Device(name); }
  const Lab& TheLab() const { return *m_lab; }
  std::string Folder() const { return m_dir.Root(); }
  // The test's library (made at the first call): DATA/Templates/ExternalDevice is the workspace.
  const std::string& Data();
  std::string Workspace() { return Data() + "/Templates/ExternalDevice"; }

  // A copy of the lab's known_hosts for the test's agents.
  std::string KnownHosts() const { return m_knownHosts; }
  // Starts an agent of the test's own, trusting `knownHosts`.
  AgentProcess& StartAgent(const std::string& knownHosts);
  AgentProcess& StartAgent() { return StartAgent(m_knownHosts); }

  // A project of these sessions, each on a device of its own.
  std::string Project(const std::vector<SessionSpec>& sessions) const;
  // Starts edc-host on the project and the steps against `agent`, in a folder of the run's own.
  std::unique_ptr<HostProcess> Start(const AgentProcess& agent, const std::string& project,
                                     const std::vector<std::string>& steps,
                                     const std::vector<std::string>& teardown = {});
  // The same, to its end, where every step must have ended as expected; `during` runs while edc-host does.
  HostResult RunToEnd(const AgentProcess& agent, const std::string& project,
                      const std::vector<std::string>& steps, const std::vector<std::string>& teardown = {},
                      const std::function<void(HostProcess&)>& during = nullptr);

  // A wrong password a test uses; kept from every output like the lab's own.
  std::string WrongPassword(const std::string& tag);

 private:
  const Lab* m_lab = nullptr;
  edc_test_support::TempDir m_dir;
  std::string m_data;
  std::string m_knownHosts;
  uint16_t m_tftpPort = 0;
  uint16_t m_ftpPort = 0;
  std::vector<std::unique_ptr<AgentProcess>> m_agents;
  std::vector<std::string> m_runFolders;
  std::set<std::string> m_secrets;
};

// The report's object of that name under the parent (0: any), else null.
nlohmann::json ObjectUnder(const HostResult& r, const std::string& name, int64_t parent = 0);
// The result object of a class whose parent is the object of that name (a session, a port).
nlohmann::json ResultOf(const HostResult& r, const std::string& resultClass, const nlohmann::json& owner);
// A property of a report object, null when it has none; a number as an integer, -1 when it is none.
nlohmann::json Property(const nlohmann::json& object, const std::string& name);
int64_t Number(const nlohmann::json& object, const std::string& name);
// The step of the report by its index (1 ...).
nlohmann::json StepOf(const HostResult& r, int index);

}  // namespace agent_e2e
