/*
 * Starts the vantor-agent binary, learns its port from a file it writes, and ends it again. The
 * port file doubles as the ready signal: the constructor polls it until a whole line is there or
 * the child has exited. Asking whether the child runs leaves it unreaped, so that Stop() can
 * collect the exit status and keep it for later calls.
 */
#include "AgentProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "support/TempDir.h"
#include "support/Wait.h"

namespace agent_e2e {

using edc_test_support::ReadFile;
using edc_test_support::WaitUntil;

AgentProcess::AgentProcess(const Options& o) : m_folder(o.folder) {
  std::filesystem::create_directories(m_folder);
  const std::string portFile = m_folder + "/agent.port";
  std::vector<std::string> args = {std::string(EDC_BINARY_DIR) + "/bin/vantor-agent",
                                   "--listen",
                                   "127.0.0.1:0",
                                   "--port-file",
                                   portFile,
                                   "--home",
                                   m_folder + "/home",
                                   "--known-hosts",
                                   o.knownHosts,
                                   "--tftp",
                                   o.fileServerHost + ":" + std::to_string(o.tftpPort),
                                   "--ftp",
                                   o.fileServerHost + ":" + std::to_string(o.ftpPort),
                                   "--record",
                                   m_folder + "/agent.rec"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string log = m_folder + "/agent.log";
  m_pid = ::fork();
  if (m_pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::string port;
  const bool said = WaitUntil(
      [&] {
        port = ReadFile(portFile);
        // The final newline marks the number as complete: "43" could be the first part of "43127".
        // An agent that has already exited ends the wait early.
        return (!port.empty() && port.back() == '\n') || !Running();
      },
      std::chrono::seconds(10));
  m_port = said && Running() ? static_cast<uint16_t>(std::stoul(port)) : 0;
  if (m_port == 0) ADD_FAILURE() << "vantor-agent did not say its port within 10 s: " << Log();
}

AgentProcess::~AgentProcess() { Stop(); }

bool AgentProcess::Running() const {
  if (m_pid <= 0) return false;
  // Not reaped here: Stop() collects the status.
  siginfo_t info{};
  // WNOWAIT leaves the status for waitpid. With WNOHANG a child that still runs also gives 0, told
  // apart by an si_pid of 0.
  return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

int AgentProcess::Stop() {
  if (m_pid <= 0) return m_status;
  int status = 0;
  ::kill(m_pid, SIGTERM);
  const bool ended =
      WaitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, std::chrono::seconds(10));
  if (!ended) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &status, 0);
  }
  // Death by a signal gives -1 as well, even when SIGTERM alone ended it in time.
  m_status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // A reaped pid can be given to another process; -1 keeps a second Stop(), such as the
  // destructor's, from signalling that one.
  m_pid = -1;
  return m_status;
}

std::string AgentProcess::Log() const { return ReadFile(m_folder + "/agent.log"); }

std::string AgentProcess::Recording() const { return ReadFile(m_folder + "/agent.rec"); }

}  // namespace agent_e2e
