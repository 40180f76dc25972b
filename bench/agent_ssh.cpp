// One custom command through vantor-agent on a lab device over SSH, and the same command fanned out to N
// sessions at once, next to OpenSSH's client on kept ControlMaster connections (`ssh -S CTL HOST CMD`, a
// client process per command, as an engineer runs it by hand or from a script). The agent is measured at
// its wire: the plug-in's own request frames on raw connections. bench/agent_lab.py makes the lab, the agent
// and the masters and removes them again; this program only measures, and prints the ratios of the
// medians, with the share the agent's SSH channel alone takes (a kept shell: the command written and read
// to the prompt).
//
//   agent_ssh --setup FILE [benchmark flags]    FILE: JSON written by agent_lab.py
//   agent_ssh --skip N REASON                   prints the rows as skipped, for a machine without a lab
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "BenchRun.h"
#include "RawClients.h"
#include "messaging/DeviceVantorMessages.h"
#include "transport/Connect.h"

extern char** environ;

namespace {

namespace msg = kel::configurator;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kWaitTime = 30;  // each request's bound on the agent, in seconds
constexpr auto kClientBound = std::chrono::seconds(30);
constexpr uint8_t kSsh = 1;
constexpr uint8_t kPublicKey = 1;

struct Session {
  std::string name, host, user, prompt;
  std::vector<std::string> ssh;  // the OpenSSH client's command line on the session's kept connection
};

// What agent_lab.py made: the agent's endpoint, the files a session runs, the sessions on the lab's devices.
struct Setup {
  std::string agent, knownHosts, key, command, profile, startTestCase, stopTestCase, testCase;
  std::vector<Session> sessions;

  static Setup Read(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read the setup file " + path);
    const nlohmann::json j = nlohmann::json::parse(in);
    Setup s;
    const std::pair<std::string*, const char*> fields[] = {
        {&s.agent, "agent"},       {&s.knownHosts, "knownHosts"},    {&s.key, "key"},
        {&s.command, "command"},   {&s.profile, "profile"},          {&s.startTestCase, "startTestCase"},
        {&s.testCase, "testCase"}, {&s.stopTestCase, "stopTestCase"}};
    for (const auto& [field, key] : fields) *field = j.at(key).get<std::string>();
    for (const auto& e : j.at("sessions")) {
      auto text = [&e](const char* key) { return e.at(key).get<std::string>(); };
      s.sessions.push_back(Session{text("name"), text("host"), text("user"), text("prompt"),
                                   e.at("ssh").get<std::vector<std::string>>()});
    }
    if (s.sessions.empty()) throw std::runtime_error(path + " names no session");
    return s;
  }
};

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// Client processes started together, each with stdin on /dev/null and stdout and stderr on a pipe of its
// own; every pipe read to its end and every process collected. Returns why one failed, empty when each
// exited 0. `outputs` gets what each printed. Waits at most kClientBound, then kills what it started.
std::string RunClients(const std::vector<std::vector<char*>>& argvs, std::vector<std::string>& outputs) {
  const std::size_t n = argvs.size();
  std::vector<pid_t> pids(n, -1);
  std::vector<int> fds(n, -1);
  outputs.assign(n, std::string());
  std::string error;
  for (std::size_t i = 0; i < n && error.empty(); ++i) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      error = std::string("pipe2: ") + std::strerror(errno);
      break;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    const int rc = ::posix_spawnp(&pids[i], argvs[i][0], &actions, nullptr, argvs[i].data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (rc != 0) {
      ::close(ends[0]);
      pids[i] = -1;
      error = std::string("cannot start ") + argvs[i][0] + ": " + std::strerror(rc);
    } else {
      fds[i] = ends[0];
    }
  }
  const auto deadline = Clock::now() + kClientBound;
  std::vector<pollfd> polls;
  std::vector<std::size_t> which;
  char buffer[4096];
  for (;;) {
    polls.clear();
    which.clear();
    for (std::size_t i = 0; i < n; ++i) {
      if (fds[i] < 0) continue;
      polls.push_back(pollfd{fds[i], POLLIN, 0});
      which.push_back(i);
    }
    if (polls.empty()) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      if (error.empty()) error = std::to_string(polls.size()) + " clients still ran after 30 s";
      break;
    }
    if (::poll(polls.data(), polls.size(), static_cast<int>(left)) < 0 && errno != EINTR) {
      error = std::string("poll: ") + std::strerror(errno);
      break;
    }
    for (std::size_t k = 0; k < polls.size(); ++k) {
      if (polls[k].revents == 0) continue;
      const std::size_t i = which[k];
      const ssize_t got = ::read(fds[i], buffer, sizeof buffer);
      if (got > 0) {
        outputs[i].append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i]);
        fds[i] = -1;
      }
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (fds[i] >= 0) {
      ::close(fds[i]);
      ::kill(pids[i], SIGKILL);  // only when the bound passed
    }
    if (pids[i] < 0) continue;
    int status = 0;
    while (::waitpid(pids[i], &status, 0) < 0 && errno == EINTR) {
    }
    if (error.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
      error = std::string(argvs[i][0]) + " ended with " +
              (WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                 : "signal " + std::to_string(WTERMSIG(status))) +
              ": " + Trimmed(outputs[i]);
    }
  }
  return error;
}

// The sessions of the setup opened on the agent, one connection each (as the plug-in gives every device a
// messenger of its own), plus one more connection for the single command; and a kept shell on the first
// session's device over the agent's SSH transport, for the channel's share.
class CAgentLab {
 public:
  explicit CAgentLab(Setup setup) : m_setup(std::move(setup)), m_single(m_setup.agent, 1) {
    const std::size_t n = m_setup.sessions.size();
    m_all = std::make_unique<edc_bench::CRawClients>(m_setup.agent, n);
    for (const Session& s : m_setup.sessions) {
      m_argvs.emplace_back();
      for (const std::string& arg : s.ssh) m_argvs.back().push_back(const_cast<char*>(arg.c_str()));
      m_argvs.back().push_back(nullptr);
    }
    m_firstArgv = {m_argvs.front()};
    const std::string failed = RunClients(m_firstArgv, m_outputs);
    if (!failed.empty())
      throw std::runtime_error("the OpenSSH client on a kept connection failed: " + failed);
    m_expected = Trimmed(m_outputs.front());

    lynrpc::Message vantor;
    msg::BuildConfigDeviceVantorMessage(vantor, "/", "", "", "");
    Exchange(m_single, {vantor}, "ConfigDeviceVantor");
    std::vector<lynrpc::Message> configs(n), starts(n);
    for (std::size_t i = 0; i < n; ++i) {
      const Session& s = m_setup.sessions[i];
      msg::SessionConfigValues values;
      values.sessionType = kSsh;
      values.port = 22;
      values.userName = s.user;
      values.sshAuthentication = kPublicKey;  // the agent's key file, as the masters log in
      msg::BuildConfigSessionMessage(configs[i], Id(i), s.name, m_setup.profile, m_setup.startTestCase,
                                     m_setup.stopTestCase, s.host, values, "");
      msg::BuildStartSessionMessage(starts[i], Id(i), kWaitTime);
      msg::BuildCustomizedCommandMessage(m_commands.emplace_back(), Id(i), m_setup.testCase, kWaitTime);
    }
    m_firstCommand = {m_commands.front()};
    Exchange(*m_all, configs, "ConfigSession");
    Exchange(*m_all, starts, "StartSession");
    OpenShell();
  }

  // The custom command on the first session, or on every session at once.
  std::string AgentCommand(bool all) {
    std::vector<lynrpc::Message> replies;
    if (all) {
      m_all->RoundTrips(m_commands, &replies);
    } else {
      m_single.RoundTrips(m_firstCommand, &replies);
    }
    for (std::size_t i = 0; i < replies.size(); ++i) {
      const msg::CustomizedCommandReply r = msg::ReadCustomizedCommandReply(replies[i]);
      if (!r.ok) return m_setup.sessions[i].name + ": " + r.errorInfo;
      // show_version's columns 6 and 7 are what uname -sr prints.
      const std::string seen = r.result.size() >= 7 ? r.result[5] + " " + r.result[6] : "";
      if (seen != m_expected)
        return m_setup.sessions[i].name + ": the columns say \"" + seen + "\", uname said \"" + m_expected +
               "\"";
    }
    return {};
  }

  // The OpenSSH client on the first session's kept connection, or a client per session at once.
  std::string SshCommand(bool all) {
    const std::string failed = RunClients(all ? m_argvs : m_firstArgv, m_outputs);
    if (!failed.empty()) return failed;
    for (const std::string& out : m_outputs) {
      if (Trimmed(out) != m_expected)
        return "ssh printed \"" + Trimmed(out) + "\", not \"" + m_expected + "\"";
    }
    return {};
  }

  // The command on the agent's SSH transport alone, on a kept shell of the first session's device.
  std::string ChannelCommand(bool) {
    const auto deadline = Clock::now() + std::chrono::seconds(kWaitTime);
    m_shell->write(m_setup.command + m_shell->lineEnd(), deadline);
    const std::string output = ReadToPrompt(deadline);
    if (output.find(m_expected) == std::string::npos) return "the shell said \"" + Trimmed(output) + "\"";
    return {};
  }

  std::size_t size() const { return m_setup.sessions.size(); }

 private:
  static uint32_t Id(std::size_t i) { return static_cast<uint32_t>(i + 1); }

  void Exchange(edc_bench::CRawClients& clients, const std::vector<lynrpc::Message>& requests,
                const std::string& what) {
    std::vector<lynrpc::Message> replies;
    clients.RoundTrips(requests, &replies);
    for (std::size_t i = 0; i < replies.size(); ++i) {
      const msg::ReturnReply r = msg::ReadReturnReply(replies[i]);
      if (!r.ok) throw std::runtime_error(what + " failed on the agent: " + r.errorInfo);
    }
  }

  void OpenShell() {
    const Session& s = m_setup.sessions.front();
    const vantor_agent::Target target{s.name, s.host, 22, s.user, "", kPublicKey};
    const vantor_agent::ConnectOptions options{m_setup.knownHosts, false, {m_setup.key}};
    const auto deadline = Clock::now() + std::chrono::seconds(kWaitTime);
    m_shell = vantor_agent::OpenChannel(kSsh, target, options, deadline);
    ReadToPrompt(deadline);
  }

  std::string ReadToPrompt(Clock::time_point deadline) {
    std::string output;
    const std::string& prompt = m_setup.sessions.front().prompt;
    while (output.size() < prompt.size() ||
           output.compare(output.size() - prompt.size(), prompt.size(), prompt)) {
      if (Clock::now() >= deadline)
        throw std::runtime_error("no prompt within the bound: " + Trimmed(output));
      output += m_shell->read(deadline);
    }
    return output;
  }

  Setup m_setup;
  edc_bench::CRawClients m_single;
  std::unique_ptr<edc_bench::CRawClients> m_all;
  std::vector<lynrpc::Message> m_commands, m_firstCommand;
  std::vector<std::vector<char*>> m_argvs, m_firstArgv;
  std::vector<std::string> m_outputs;
  std::string m_expected;
  std::unique_ptr<vantor_agent::Channel> m_shell;
};

CAgentLab* g_lab = nullptr;

void Measure(benchmark::State& state, std::string (CAgentLab::*side)(bool), bool all) {
  for (auto _ : state) {
    std::string failed;
    try {
      failed = (g_lab->*side)(all);
    } catch (const std::exception& e) {
      failed = e.what();  // the agent or a device went away
    }
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      break;
    }
  }
}

void BM_AgentCommand(benchmark::State& state) { Measure(state, &CAgentLab::AgentCommand, false); }
void BM_SshMux(benchmark::State& state) { Measure(state, &CAgentLab::SshCommand, false); }
void BM_AgentFanOut(benchmark::State& state) { Measure(state, &CAgentLab::AgentCommand, true); }
void BM_SshMuxFanOut(benchmark::State& state) { Measure(state, &CAgentLab::SshCommand, true); }
void BM_AgentChannel(benchmark::State& state) { Measure(state, &CAgentLab::ChannelCommand, false); }

// The agent may take no longer than OpenSSH's client on kept connections.
constexpr const char kGoal[] = "at most 1";
struct Row {
  const char* label;
  const char *agent, *ssh;  // the sides' benchmark names
  const char* path;
};
const Row kOne{
    "custom command via vantor-agent / ssh -S", "BM_AgentCommand/", "BM_SshMux/",
    "one custom command (uname -sr) through vantor-agent over SSH vs `ssh -S` on a kept ControlMaster "
    "connection, same lab device"};
const Row kFanOut{
    "custom command fanned out via vantor-agent / ssh -S in parallel", "BM_AgentFanOut/", "BM_SshMuxFanOut/",
    "one custom command fanned out to N sessions on the lab's devices vs N `ssh -S` clients at once "
    "on N kept connections"};

void PrintRows(const edc_bench::CRatioReporter& reporter, std::size_t sessions) {
  const std::string n = std::to_string(sessions);
  for (const Row* row : {&kOne, &kFanOut}) {
    const std::string size = row == &kOne ? "1" : n;
    const std::string suffix = row == &kOne ? "" : n + "/";
    const double agent = reporter.Ns(row->agent + suffix), ssh = reporter.Ns(row->ssh + suffix);
    if (agent <= 0 || ssh <= 0) {
      std::printf("row: %s | %s | not measured: a side did not run or failed (see above) | %s\n", row->path,
                  size.c_str(), kGoal);
      continue;
    }
    edc_bench::PrintRow(row->label, agent, ssh, row->path, size, kGoal);
    if (row == &kOne && reporter.Ns("BM_AgentChannel/") > 0) {
      const double channel = reporter.Ns("BM_AgentChannel/");
      std::printf(
          "  of which the agent's SSH channel alone (kept shell, to the prompt): %.1f us, %.2f of the "
          "agent's time\n",
          channel / 1e3, channel / agent);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--skip") == 0) {
    for (const Row* row : {&kOne, &kFanOut})
      std::printf("row: %s | %s | skipped: %s | %s\n", row->path, row == &kOne ? "1" : argv[2], argv[3],
                  kGoal);
    return 0;
  }
  edc_bench::InitializeInterleaved(&argc, argv);
  if (argc != 3 || std::strcmp(argv[1], "--setup") != 0) {
    std::fprintf(stderr, "usage: agent_ssh --setup FILE [benchmark flags] | agent_ssh --skip N REASON\n");
    return 2;
  }
  edc_bench::RaiseDescriptorLimit();
  std::unique_ptr<CAgentLab> lab;
  try {
    lab = std::make_unique<CAgentLab>(Setup::Read(argv[2]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "agent_ssh: %s\n", e.what());
    return 1;
  }
  g_lab = lab.get();
  const auto n = static_cast<int64_t>(lab->size());
  for (auto* b : {benchmark::RegisterBenchmark("BM_AgentCommand", BM_AgentCommand),
                  benchmark::RegisterBenchmark("BM_SshMux", BM_SshMux),
                  benchmark::RegisterBenchmark("BM_AgentChannel", BM_AgentChannel)})
    b->UseRealTime()->Unit(benchmark::kMicrosecond);
  for (auto* b : {benchmark::RegisterBenchmark("BM_AgentFanOut", BM_AgentFanOut),
                  benchmark::RegisterBenchmark("BM_SshMuxFanOut", BM_SshMuxFanOut)})
    b->Arg(n)->UseRealTime()->Unit(benchmark::kMillisecond);
  edc_bench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRows(reporter, lab->size());
  benchmark::Shutdown();
  return 0;
}
