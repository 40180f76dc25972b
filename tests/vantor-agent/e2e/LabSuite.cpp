/*
 * Carries a test from a fresh copy of the lab's known_hosts to a final search for leaked
 * passwords. StartAgent starts agents on ports shared by the test, Project and Step build the
 * YAML, and Start hands both to a HostProcess running edc-host in its own run folder. RunToEnd
 * adds the wait for its end and the basic checks, after which the lookups at the end pick objects
 * and steps out of the JSON report. TearDown stops the agents and searches the outputs for the
 * passwords collected in m_secrets.
 */
#include "LabSuite.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "support/Wait.h"

namespace agent_e2e {

namespace fs = std::filesystem;
using edc_test_support::ReadFile;
using edc_test_support::WaitUntil;

namespace {

// The suite's test cases and the custom command each is mapped to.
const std::pair<int, const char*> kCustomTestCases[] = {
    {4, "identity.vxtc"}, {5, "session.vxtc"},   {6, "sleep.vxtc"}, {7, "noprompt.vxtc"},
    {8, "flood.vxtc"},    {9, "flood_end.vxtc"}, {10, "slow.vxtc"},
};

// A port of `type` that the system hands out at this machine's lab address.
uint16_t FreePort(const std::string& address, int type) {
  const int fd = ::socket(AF_INET, type, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
  socklen_t length = sizeof at;
  uint16_t port = 0;
  // Port 0 in the zeroed address lets the kernel choose, and getsockname tells its choice. When
  // either call fails the result stays 0, which StartAgent reports.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) == 0)
    port = ntohs(at.sin_port);
  ::close(fd);
  return port;
}

// A YAML double-quoted scalar.
std::string Quoted(const std::string& text) {
  // Quotes and backslashes get a backslash in front: a"b becomes "a\"b". Commas and braces need
  // none, as inside the quotes they do not end the flow mapping around the scalar.
  std::string out = "\"";
  for (char c : text) out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
  return out + "\"";
}

void WritePrivate(const std::string& path, const std::string& text) {
  // The mode counts only when open creates the file; a file already there keeps its own. A write
  // that stores fewer bytes than asked counts as failed.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) ::close(fd);
  EXPECT_TRUE(written) << "cannot write " << path;
}

}  // namespace

// A step must stay one line with one line end: FaultTableTest counts the line ends in its
// preparing steps to find the index of the faulty one.
std::string Step(const std::string& command, const std::string& name, const std::string& properties,
                 bool expectFailed) {
  return "  - {command: " + command + ", name: " + Quoted(name) + ", properties: {" + properties + "}" +
         (expectFailed ? ", expect: failed}\n" : "}\n");
}

std::string Wait(const std::string& name, double seconds) {
  return "  - {wait: " + std::to_string(seconds) + ", name: " + Quoted(name) + "}\n";
}

HostProcess::HostProcess(const std::string& folder, const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env)
    : m_folder(folder), m_pid(edc_host_test::StartHost(folder, args, env)) {}

// Finish sets the pid to -1, and kill with -1 would signal every process it may reach, with 0 the
// whole process group. So only a host that is still to be reaped gets here past the check.
HostProcess::~HostProcess() {
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGKILL);
  ::waitpid(m_pid, nullptr, 0);
}

bool HostProcess::WaitForStep(int index, std::chrono::milliseconds bound) const {
  // The colon keeps step 1 from matching "step 11:". The text must also stand at the start of a
  // line, either the first one or one after a line end, so a mention inside other output does not
  // count.
  const std::string line = "step " + std::to_string(index) + ":";
  return WaitUntil(
      [&] {
        const std::string out = ReadFile(m_folder + "/stdout");
        return out.rfind(line, 0) == 0 || out.find("\n" + line) != std::string::npos;
      },
      bound);
}

HostResult HostProcess::Finish(std::chrono::seconds bound) {
  int status = 0;
  // With WNOHANG waitpid returns 0 while the host runs, so the poll goes on until the host is
  // reaped and `status` is filled.
  const bool ended = WaitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, bound);
  if (!ended) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &status, 0);
    ADD_FAILURE() << "edc-host did not end within " << bound.count() << " s; it was killed. Its output:\n"
                  << ReadFile(m_folder + "/stdout") << ReadFile(m_folder + "/stderr");
  }
  // The host is reaped on both paths, so its pid may be given to another process; the destructor
  // must not signal it.
  m_pid = -1;
  return edc_host_test::ReadHostResult(m_folder, ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

void LabSuiteTest::SetUp() {
  // After a skip or a failed assertion here gtest still calls TearDown, which then finds no agents
  // and no runs.
  if (::geteuid() != 0) GTEST_SKIP() << "the lab's devices are network namespaces, which need root";
  std::string why;
  m_lab = Lab::Shared(why);
  ASSERT_NE(m_lab, nullptr) << why;
  for (const LabDevice& d : m_lab->devices) m_secrets.insert(d.Password());
  m_knownHosts = Folder() + "/known_hosts";
  // Each test gets its own copy, because a test may rewrite it, as FaultTableTest does to change a
  // host key.
  fs::copy_file(m_lab->knownHosts, m_knownHosts);
}

void LabSuiteTest::TearDown() {
  std::vector<std::pair<std::string, std::string>> outputs;
  for (auto& agent : m_agents) {
    // Asked before Stop, since afterwards an agent that died early could not be told from one that
    // was stopped.
    const bool running = agent->Running();
    const int status = agent->Stop();
    EXPECT_TRUE(running) << "vantor-agent ended before the test did: " << agent->Log();
    EXPECT_EQ(status, 0) << "vantor-agent did not end cleanly on SIGTERM: " << agent->Log();
    outputs.push_back({"the agent's log", agent->Log()});
    outputs.push_back({"the agent's recording", agent->Recording()});
  }
  for (const std::string& run : m_runFolders)
    for (const char* file : {"stdout", "stderr", "report.json"})
      outputs.push_back({run + "/" + file, ReadFile(run + "/" + file)});
  for (const auto& [what, text] : outputs) {
    for (const std::string& secret : m_secrets) {
      // An empty string is found at position 0 of any text, so it would fail every check.
      if (secret.empty()) continue;
      EXPECT_EQ(text.find(secret), std::string::npos) << "a password shows in " << what;
    }
  }
}

// Made on the first call and kept for the test's later runs, so the example data in the source
// tree stays unchanged.
const std::string& LabSuiteTest::Data() {
  if (!m_data.empty()) return m_data;
  m_data = Folder() + "/data";
  fs::copy(std::string(EDC_SOURCE_DIR) + "/examples/data", m_data, fs::copy_options::recursive);
  const std::string type = m_data + "/Templates/ExternalDevice/Quorvel/test_cases/LinuxHost";
  std::string map = ReadFile(type + "/CommandMap.xml");
  for (const auto& [number, file] : kCustomTestCases) {
    fs::copy_file(std::string(E2E_DATA_DIR) + "/" + file, type + "/" + file);
    // Matches only an entry with sessionType 0, and the closing quote after the number keeps
    // CUSTOM1 from matching CUSTOM10. For number 4 the entry ends up with template
    // "./identity.vxtc" and sessionType 1.
    const std::regex unmapped("<Command type=\"CUSTOM" + std::to_string(number) +
                              "\" template=\"[^\"]*\" sessionType=\"0\"");
    const std::string mapped = "<Command type=\"CUSTOM" + std::to_string(number) + "\" template=\"./" + file +
                               "\" sessionType=\"1\"";
    if (!std::regex_search(map, unmapped))
      ADD_FAILURE() << "the example's LinuxHost type maps CUSTOM" << number;
    map = std::regex_replace(map, unmapped, mapped);
  }
  std::ofstream(type + "/CommandMap.xml", std::ios::trunc) << map;
  return m_data;
}

AgentProcess& LabSuiteTest::StartAgent(const std::string& knownHosts) {
  // The ports are chosen once per test: a later agent gets the same ones, and Start passes them to
  // each host, so both sides agree.
  if (m_tftpPort == 0) {
    m_tftpPort = FreePort(m_lab->hostAddress, SOCK_DGRAM);
    m_ftpPort = FreePort(m_lab->hostAddress, SOCK_STREAM);
    EXPECT_TRUE(m_tftpPort != 0 && m_ftpPort != 0) << "no free port at " << m_lab->hostAddress;
  }
  AgentProcess::Options o{Folder() + "/agent" + std::to_string(m_agents.size() + 1), knownHosts,
                          m_lab->hostAddress, m_tftpPort, m_ftpPort};
  // Held by pointer, so the returned reference stays valid when a further agent makes the vector
  // grow.
  m_agents.push_back(std::make_unique<AgentProcess>(o));
  return *m_agents.back();
}

std::string LabSuiteTest::Project(const std::vector<SessionSpec>& sessions) const {
  std::string text =
      "settings:\n"
      "  DeviceConfigurator.rpcDefaultTimeoutSec: \"60\"\n"
      "  system.tclLibraryPath: /usr/share/tcltk/tcl8.6\n"
      "devices:\n";
  for (const SessionSpec& s : sessions) {
    // An empty password in the spec stands for the device's real one; a test of a refused login
    // passes the text from WrongPassword instead.
    text += "  - name: " + s.device + "\n    deviceType: LinuxHost\n    host: " + s.on->address +
            "\n    ports: [eth0, eth1]\n    session: {Name: " + s.session +
            ", SessionType: " + (s.ssh ? "SSH, Port: 22" : "TELNET, Port: 23") + ", UserName: " + s.on->user +
            ", Password: " + Quoted(s.password.empty() ? s.on->Password() : s.password) + "}\n";
  }
  return text;
}

// Needs a StartAgent before it, which sets the two ports handed over in the environment. The
// caller owns the returned process, and destroying it kills a host that has not been finished.
std::unique_ptr<HostProcess> LabSuiteTest::Start(const AgentProcess& agent, const std::string& project,
                                                 const std::vector<std::string>& steps,
                                                 const std::vector<std::string>& teardown) {
  const std::string folder = Folder() + "/run" + std::to_string(m_runFolders.size() + 1);
  fs::create_directories(folder);
  // Noted before the host starts, so TearDown searches this run's outputs even when the test ends
  // early.
  m_runFolders.push_back(folder);
  WritePrivate(folder + "/project.yaml", project);  // it holds the passwords
  std::string sequence = "steps:\n";
  for (const std::string& s : steps) sequence += s;
  if (!teardown.empty()) sequence += "teardown:\n";
  for (const std::string& s : teardown) sequence += s;
  std::ofstream(folder + "/sequence.yaml") << sequence;
  const std::string at = m_lab->hostAddress + ":";
  return std::make_unique<HostProcess>(
      folder,
      std::vector<std::string>{"run", folder + "/project.yaml", "--sequence", folder + "/sequence.yaml",
                               "--vantor", agent.Endpoint(), "--data-dir", Data(), "--report",
                               folder + "/report.json"},
      std::vector<std::pair<std::string, std::string>>{{"EDC_TFTP_LISTEN", at + std::to_string(m_tftpPort)},
                                                       {"EDC_FTP_LISTEN", at + std::to_string(m_ftpPort)}});
}

HostResult LabSuiteTest::RunToEnd(const AgentProcess& agent, const std::string& project,
                                  const std::vector<std::string>& steps,
                                  const std::vector<std::string>& teardown,
                                  const std::function<void(HostProcess&)>& during) {
  std::unique_ptr<HostProcess> host = Start(agent, project, steps, teardown);
  // Runs in the test's own thread while the host works; the 100 s start only after it returns. A
  // failed ASSERT inside it leaves just the callback, so the host is still waited for.
  if (during) during(*host);
  HostResult r = host->Finish(std::chrono::seconds(100));
  EXPECT_TRUE(r.report.is_object()) << "edc-host wrote no report: " << r.out << r.err;
  EXPECT_EQ(r.exitStatus, 0) << "not every step ended as expected:\n" << r.out << r.err;
  return r;
}

// The password joins m_secrets, so TearDown searches for it too; one written straight into a spec
// would be missed. The pid, as in wrong-ssh-4242, makes a chance match in a log unlikely.
std::string LabSuiteTest::WrongPassword(const std::string& tag) {
  const std::string password = "wrong-" + tag + "-" + std::to_string(::getpid());
  m_secrets.insert(password);
  return password;
}

// A parent of 0 accepts an object under any parent; the first match in the report's order wins. No
// match gives a null value, which ResultOf and Property accept and pass on as null.
nlohmann::json ObjectUnder(const HostResult& r, const std::string& name, int64_t parent) {
  if (r.report.is_object())
    for (const auto& o : r.report["objects"])
      if (o["name"] == name && (parent == 0 || o["parent"] == parent)) return o;
  return nullptr;
}

nlohmann::json ResultOf(const HostResult& r, const std::string& resultClass, const nlohmann::json& owner) {
  if (r.report.is_object() && owner.is_object())
    for (const auto& o : r.report["objects"])
      if (o["class"] == resultClass && o["parent"] == owner["handle"]) return o;
  return nullptr;
}

nlohmann::json Property(const nlohmann::json& object, const std::string& name) {
  if (!object.is_object() || !object.contains("properties") || !object["properties"].contains(name))
    return nullptr;
  return object["properties"][name];
}

// Fractions are cut off, so 2.9 gives 2. A missing or non-numeric property gives -1, which a test
// cannot tell from a real -1.
int64_t Number(const nlohmann::json& object, const std::string& name) {
  const nlohmann::json v = Property(object, name);
  return v.is_number() ? static_cast<int64_t>(v.get<double>()) : -1;
}

// Compares the index the report states, not the position in the array; FaultTableTest counts from
// 1. Without such a step the result is null, so check is_object before reading fields.
nlohmann::json StepOf(const HostResult& r, int index) {
  if (r.report.is_object())
    for (const auto& s : r.report["steps"])
      if (s["index"] == index) return s;
  return nullptr;
}

}  // namespace agent_e2e
