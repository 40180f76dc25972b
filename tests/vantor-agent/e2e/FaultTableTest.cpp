// The agent against real daemons that fail: a wrong password, a changed host key, the device's side of a
// session killed mid-command, a prompt that never comes, 10 MiB of output, a device cut off the network.
// Each fault hits one step, which must end within its bound with a text naming the cause and the session;
// the step after it must run, and pass, on a session whose device is fine. lab5 and lab6 are this test's
// own: it kills their users' processes and takes lab6 off the bridge.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "LabSuite.h"
#include "support/Wait.h"

namespace agent_e2e {
namespace {

using namespace std::chrono_literals;
using edc_test_support::ReadFile;
using edc_test_support::WaitUntil;

// What the test does to the lab for a row: before the run, or while the faulty step runs.
enum class Act {
  None,
  ChangeLab5HostKey,   // the agent's known_hosts holds another key for lab5 during the run
  TakeLab6OffNetwork,  // lab6's link to the bridge is down during the run, and this machine forgot its MAC
  KillLab5Session,     // once `sleep` runs on lab5, 1 s later every process of lab5's user is killed
  CutLab6WhileAsleep,  // once `sleep` runs on lab6, its link goes down until the faulty step has ended
};

struct Fault {
  const char* what;
  std::string before;  // steps that must pass first
  std::string faulty;
  std::string hits;   // the session of the faulty step
  std::string cause;  // in the faulty step's error text, or in the agent's log when the step passes
  bool passes;        // the faulty step passes: the cause is a note in the agent's log
  std::string next;   // must pass
  Act act;
};

std::string Connect(const std::string& session, bool fails = false, int wait = 30) {
  return Step("ExternalDeviceSessionConnectCommand", "connect " + session,
              "HandleList: [" + session + "], WaitTime: " + std::to_string(wait), fails);
}

std::string Custom(const char* command, const std::string& name, const std::string& session, bool fails,
                   int wait = 30) {
  return Step(command, name + " on " + session,
              "HandleList: [" + session + "], WaitTime: " + std::to_string(wait), fails);
}

class FaultTableTest : public LabSuiteTest {
 protected:
  // `knownHosts` with a freshly made key in the line of the device.
  std::string WithNewKey(const std::string& knownHosts, const LabDevice& d) {
    const std::string key = Folder() + "/new_host_key";
    std::filesystem::remove(key);
    std::filesystem::remove(key + ".pub");
    EXPECT_EQ(RunProgram({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key}).status, 0);
    const std::string pub = ReadFile(key + ".pub");
    const std::string line = d.address + " " + pub.substr(0, pub.rfind(' '));  // without its comment
    std::string changed;
    std::istringstream lines(knownHosts);
    for (std::string l; std::getline(lines, l);)
      changed += (l.rfind(d.address + " ", 0) == 0 ? line : l) + "\n";
    return changed;
  }

  // Waits (bounded) until the device's user runs `sleep`, the sign that the faulty step's command runs.
  static bool Sleeping(const LabDevice& d) {
    return WaitUntil(
        [&] {
          for (pid_t pid : UserProcessesIn(d))
            if (ProcessName(pid) == "sleep") return true;
          return false;
        },
        30s);
  }
};

TEST_F(FaultTableTest, EachFaultEndsItsStepWithItsCauseAndTheNextStepRuns) {
  const LabDevice& lab5 = Device("lab5");
  const LabDevice& lab6 = Device("lab6");
  const std::string project = Project({{"f5s", "ssh5", &lab5, true, ""},
                                       {"f5t", "tel5", &lab5, false, ""},
                                       {"f5bs", "badssh5", &lab5, true, WrongPassword("ssh")},
                                       {"f5bt", "badtel5", &lab5, false, WrongPassword("telnet")},
                                       {"f6s", "ssh6", &lab6, true, ""},
                                       {"f6t", "tel6", &lab6, false, ""}});
  const std::vector<Fault> faults = {
      {"wrong password over SSH", "", Connect("badssh5", true), "badssh5", "authentication refused", false,
       Connect("ssh5"), Act::None},
      {"wrong password over telnet", "", Connect("badtel5", true), "badtel5", "authentication refused", false,
       Connect("tel5"), Act::None},
      {"changed host key", "", Connect("ssh5", true), "ssh5", "host key of " + lab5.address + ":22 changed",
       false, Connect("ssh6"), Act::ChangeLab5HostKey},
      {"sshd's session killed mid-command", Connect("ssh5"), Custom(kSleep, "sleep", "ssh5", true, 45),
       "ssh5", "connection closed by the device", false, Custom(kIdentity, "identity", "ssh5", false),
       Act::KillLab5Session},
      {"a prompt that never comes", Connect("tel5"), Custom(kNoPrompt, "no prompt", "tel5", true), "tel5",
       "regex \"^never printed$\" not seen within 2 s", false, Custom(kIdentity, "identity", "tel5", false),
       Act::None},
      {"10 MiB of output", Connect("ssh5"), Custom(kFlood, "flood", "ssh5", false, 60), "ssh5",
       "output cut at 1048576 bytes", true, Custom(kIdentity, "identity", "ssh5", false), Act::None},
      {"10 MiB of output, read past its cut", Connect("tel5"), Custom(kFloodEnd, "flood", "tel5", true, 60),
       "tel5", "output cut at 1048576 bytes", false, Custom(kIdentity, "identity", "tel5", false), Act::None},
      {"a prompt that does not come within the request's wait time", Connect("tel6") + Connect("ssh5"),
       Custom(kSlow, "slow", "tel6", true, 2), "tel6",
       "prompt not seen within the request's wait time of 2 s", false,
       Custom(kIdentity, "identity", "ssh5", false), Act::None},
      {"a device off the network", "", Connect("ssh6", true, 20), "ssh6", "no route to host", false,
       Connect("ssh5"), Act::TakeLab6OffNetwork},
      {"a device going off the network mid-command", Connect("tel6") + Connect("ssh5"),
       Custom(kSlow, "slow", "tel6", true), "tel6", "prompt not seen within 6 s", false,
       Custom(kIdentity, "identity", "ssh5", false), Act::CutLab6WhileAsleep},
  };

  AgentProcess& agent = StartAgent();
  ASSERT_NE(agent.Port(), 0);
  const std::string knownHosts = ReadFile(KnownHosts());
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    const int faulty = static_cast<int>(std::count(f.before.begin(), f.before.end(), '\n')) + 1;

    std::unique_ptr<LinkDown> offNetwork;
    if (f.act == Act::ChangeLab5HostKey)
      std::ofstream(KnownHosts(), std::ios::trunc) << WithNewKey(knownHosts, lab5);
    if (f.act == Act::TakeLab6OffNetwork) {
      offNetwork = std::make_unique<LinkDown>(BridgeSideLink(lab6));
      // Else a connect goes to the MAC still known and waits out its bound instead of finding no route.
      EXPECT_EQ(RunProgram({"ip", "neigh", "flush", "to", lab6.address}).status, 0);
    }

    const std::size_t logBefore = agent.Log().size();
    const HostResult r = RunToEnd(
        agent, project, {f.before, f.faulty, f.next},
        {Step("ExternalDeviceSessionDisconnectCommand", "disconnect", "HandleList: [project], WaitTime: 30")},
        [&](HostProcess& host) {
          if (f.act == Act::KillLab5Session) {
            ASSERT_TRUE(Sleeping(lab5)) << "the command never ran on lab5";
            std::this_thread::sleep_for(1s);
            for (pid_t pid : UserProcessesIn(lab5)) ::kill(pid, SIGKILL);
          }
          if (f.act == Act::CutLab6WhileAsleep) {
            ASSERT_TRUE(Sleeping(lab6)) << "the command never ran on lab6";
            LinkDown cut(BridgeSideLink(lab6));
            EXPECT_TRUE(host.WaitForStep(faulty, 60s));
          }
        });
    offNetwork.reset();
    std::ofstream(KnownHosts(), std::ios::trunc) << knownHosts;

    ASSERT_TRUE(r.report.is_object());
    for (int i = 1; i < faulty; ++i) EXPECT_EQ(StepOf(r, i)["outcome"], "passed") << StepOf(r, i).dump();
    const nlohmann::json hit = StepOf(r, faulty);
    ASSERT_TRUE(hit.is_object()) << r.out;
    const std::string error = hit["errorText"];
    if (f.passes) {
      EXPECT_EQ(hit["outcome"], "passed") << error;
      EXPECT_NE(agent.Log().substr(logBefore).find(f.cause), std::string::npos)
          << agent.Log().substr(logBefore);
    } else {
      EXPECT_EQ(hit["outcome"], "failed");
      EXPECT_NE(error.find(f.cause), std::string::npos) << error;
      EXPECT_NE(error.find("session " + f.hits + ": "), std::string::npos) << error;
    }
    nlohmann::json after = StepOf(r, faulty + 1);
    EXPECT_EQ(after["outcome"], "passed") << after.dump() << "\n" << r.out;
  }
  EXPECT_TRUE(agent.Running()) << agent.Log();
}

}  // namespace
}  // namespace agent_e2e
