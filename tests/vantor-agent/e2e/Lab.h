#pragma once
// The lab the suite shares (made by lab-fixture, CTest's setup of this folder) and what a test reads and
// does on its devices as root: commands in a device's network namespace, its processes, the link that ties
// it to the bridge. A test only touches the devices the suite gives it, so the tests run in parallel.
#include <sys/types.h>

#include <string>
#include <vector>

namespace agent_e2e {

struct LabDevice {
  std::string name;  // lab1 ... lab6
  std::string ns;    // its network namespace
  std::string address;
  std::string user;
  std::string passwordFile;
  std::string home;  // the user's home, as this machine sees it
  uid_t uid = 0;     // the user's id (the user exists only inside the device)

  std::string Password() const;
};

struct Lab {
  std::string dir;
  std::string hostAddress;  // this machine's address on the lab's bridge
  std::string knownHosts;
  std::vector<LabDevice> devices;

  // The suite's lab, read once; null with `why` set when there is none.
  static const Lab* Shared(std::string& why);
  const LabDevice& Device(const std::string& name) const;
};

struct CommandResult {
  int status = -1;     // the exit status, -1 when it did not exit normally
  std::string output;  // stdout and stderr
};

// Runs a program (no shell) and collects its output.
CommandResult RunProgram(const std::vector<std::string>& argv);
// `command` for sh, run as root in the device's network namespace.
CommandResult InDevice(const LabDevice& device, const std::string& command);
// The same, its output without the last line end; a failure is a test failure naming the command.
std::string DeviceSays(const LabDevice& device, const std::string& command);

// The processes in the device's network namespace, and those of them the device's user runs.
std::vector<pid_t> ProcessesIn(const LabDevice& device);
std::vector<pid_t> UserProcessesIn(const LabDevice& device);
// Running (a zombie counts as gone).
bool Alive(pid_t pid);
std::string ProcessName(pid_t pid);

// The machine's end of the device's eth0: the bridge's port that taking down cuts the device off.
std::string BridgeSideLink(const LabDevice& device);
// The device's own address on eth1, the link to its neighbour.
std::string PairAddress(const LabDevice& device);

// Sets a link of this machine down, and up again when it goes, also when the test fails.
class LinkDown {
 public:
  explicit LinkDown(std::string link);
  ~LinkDown();
  LinkDown(const LinkDown&) = delete;
  LinkDown& operator=(const LinkDown&) = delete;

 private:
  std::string m_link;
};

}  // namespace agent_e2e
