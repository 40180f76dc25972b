/*
 * Reads the lab's description once per process and runs system tools to look into its devices and
 * switch their links. Most of the work goes through RunProgram: InDevice wraps a command in `ip
 * netns exec`, DeviceSays adds a test failure and trimming, and the process and link lookups parse
 * what `ip` prints. The devices are network namespaces of this machine, so their processes can be
 * looked up in this machine's /proc. Trouble with reading the lab ends as text in Shared's `why`,
 * while LinkDown and the link lookup note theirs as test failures and go on.
 */
#include "Lab.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "support/TempDir.h"

namespace agent_e2e {

using edc_test_support::ReadFile;

namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

Lab ReadLab(const std::string& folder) {
  const std::string file = folder + "/lab/lab.json";
  const nlohmann::json j = nlohmann::json::parse(ReadFile(file), nullptr, false);
  // The parser is told not to throw, so text that is not JSON comes back as a discarded value,
  // which is no object either.
  if (!j.is_object()) throw std::runtime_error(file + " cannot be read");
  Lab lab;
  lab.dir = j.at("dir");
  lab.hostAddress = j.at("hostAddress");
  lab.knownHosts = j.at("knownHosts");
  for (const auto& d : j.at("devices")) {
    LabDevice device;
    device.name = d.at("name");
    device.ns = d.at("namespace");
    device.address = d.at("address");
    device.user = d.at("user");
    device.passwordFile = d.at("passwordFile");
    device.home = lab.dir + "/" + device.name + "/home";
    // The owner of the home directory gives the uid, as this machine has no account of that name
    // to ask.
    struct stat st {};
    if (::stat(device.home.c_str(), &st) != 0) throw std::runtime_error(device.home + " is missing");
    device.uid = st.st_uid;
    lab.devices.push_back(device);
  }
  return lab;
}

}  // namespace

std::string LabDevice::Password() const { return ReadFile(passwordFile); }

const Lab* Lab::Shared(std::string& why) {
  static std::once_flag once;
  static Lab lab;
  static std::string problem;
  // Problems are stored, not thrown: an exception leaving the lambda would make call_once run it
  // again on the next call. `lab` is assigned only from a complete ReadLab, whose at() calls throw
  // on a missing key.
  std::call_once(once, [] {
    const std::string folder = Trimmed(ReadFile(E2E_LAB_STATE));
    if (folder.empty()) {
      problem = std::string("no lab: ") + E2E_LAB_STATE +
                " names none; CTest's fixture test e2e.LabUp makes it (run the suite with ctest)";
      return;
    }
    try {
      lab = ReadLab(folder);
    } catch (const std::exception& e) {
      problem = std::string("the lab in ") + folder + " cannot be read: " + e.what();
    }
  });
  why = problem;
  return problem.empty() ? &lab : nullptr;
}

const LabDevice& Lab::Device(const std::string& name) const {
  for (const LabDevice& d : devices)
    if (d.name == name) return d;
  throw std::runtime_error("the lab has no device " + name);
}

CommandResult RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> words;
  // execvp wants char* words ended by a null pointer; the strings stay owned by `argv`, which
  // outlives the child's use of them.
  for (const std::string& w : argv) words.push_back(const_cast<char*>(w.c_str()));
  words.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    ::execvp(words[0], words.data());
    ::_exit(127);
  }
  ::close(out[1]);
  CommandResult r;
  char buffer[4096];
  for (;;) {
    // Reads to the end before waiting for the child: one that prints more than the pipe holds
    // would otherwise block in its write and never exit.
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      r.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(out[0]);
  int status = 0;
  // A failed fork or a death by signal leaves -1, while a program that cannot be started shows as
  // 127.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  return r;
}

CommandResult InDevice(const LabDevice& device, const std::string& command) {
  return RunProgram({"ip", "netns", "exec", device.ns, "sh", "-c", command});
}

std::string DeviceSays(const LabDevice& device, const std::string& command) {
  const CommandResult r = InDevice(device, command);
  if (r.status != 0)
    ADD_FAILURE() << device.name << ": `" << command << "` ended with " << r.status << ": " << r.output;
  return Trimmed(r.output);
}

std::vector<pid_t> ProcessesIn(const LabDevice& device) {
  std::istringstream words(RunProgram({"ip", "netns", "pids", device.ns}).output);
  std::vector<pid_t> pids;
  for (pid_t pid = 0; words >> pid;) pids.push_back(pid);
  return pids;
}

std::vector<pid_t> UserProcessesIn(const LabDevice& device) {
  std::vector<pid_t> mine;
  for (pid_t pid : ProcessesIn(device)) {
    struct stat st {};
    // The owner of /proc/<pid> is the user the process runs as. A process may end between the
    // listing and this check; then stat fails and it is left out.
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 && st.st_uid == device.uid && Alive(pid))
      mine.push_back(pid);
  }
  return mine;
}

bool Alive(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The name in parentheses may itself hold a ')', so the last one counts. In "42 (a) b) Z 1" the
  // state is two characters after it: Z, a zombie.
  const std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

std::string ProcessName(pid_t pid) { return Trimmed(ReadFile("/proc/" + std::to_string(pid) + "/comm")); }

std::string BridgeSideLink(const LabDevice& device) {
  // For one end of a veth pair, iflink is the index of the other end. If eth0 says 17, the link
  // with ifindex 17 here is its peer; the trimmed text lets the two compare as strings.
  const std::string peer = DeviceSays(device, "cat /sys/class/net/eth0/iflink");
  const nlohmann::json links =
      nlohmann::json::parse(RunProgram({"ip", "-j", "link", "show"}).output, nullptr, false);
  for (const auto& l : links)
    if (l.is_object() && std::to_string(l.value("ifindex", -1)) == peer) return l.value("ifname", "");
  ADD_FAILURE() << "no link of this machine has the index " << peer << " that " << device.name
                << "'s eth0 names";
  return {};
}

std::string PairAddress(const LabDevice& device) {
  const nlohmann::json a =
      nlohmann::json::parse(DeviceSays(device, "ip -j -4 addr show dev eth1"), nullptr, false);
  if (a.is_array() && !a.empty() && !a[0]["addr_info"].empty())
    return a[0]["addr_info"][0].value("local", "");
  ADD_FAILURE() << device.name << " has no address on eth1";
  return {};
}

LinkDown::LinkDown(std::string link) : m_link(std::move(link)) {
  const CommandResult r = RunProgram({"ip", "link", "set", "dev", m_link, "down"});
  if (r.status != 0) ADD_FAILURE() << "ip link set dev " << m_link << " down: " << r.output;
}

// Notes a failure instead of throwing, since a destructor may run while an exception is already on
// its way.
LinkDown::~LinkDown() {
  const CommandResult r = RunProgram({"ip", "link", "set", "dev", m_link, "up"});
  if (r.status != 0) ADD_FAILURE() << "ip link set dev " << m_link << " up: " << r.output;
}

}  // namespace agent_e2e
