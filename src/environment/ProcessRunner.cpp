#include "environment/ProcessRunner.h"

#include <ace/ARGV.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "kelhost/TaskManager.h"

namespace kel {
namespace configurator {
namespace {

// The program of a command line, split as the spawn splits it.
std::string ProgramOf(const std::string& commandLine) {
  ACE_ARGV argv(commandLine.c_str());
  return argv.argc() > 0 ? std::string(argv[0]) : std::string();
}

// The program's path: as given when it names a folder, else the first runnable entry of PATH; empty when
// there is none.
std::string FindProgram(const std::string& program) {
  if (program.empty()) return std::string();
  if (program.find('/') != std::string::npos)
    return access(program.c_str(), X_OK) == 0 ? program : std::string();
  const char* path = std::getenv("PATH");
  std::string entries = path != nullptr ? path : "";
  std::size_t start = 0;
  while (start <= entries.size()) {
    std::size_t end = entries.find(':', start);
    if (end == std::string::npos) end = entries.size();
    const std::string dir = end > start ? entries.substr(start, end - start) : ".";
    const std::string candidate = dir + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::string();
}

}  // namespace

pid_t SpawnCommandLine(ACE_Process& process, const std::string& commandLine, int& error) {
  error = 0;
  if (FindProgram(ProgramOf(commandLine)).empty()) {
    error = ENOENT;
    return ACE_INVALID_PID;
  }
  ACE_Process_Options options(true, 1024, 16384, 512);
  if (options.command_line("%s", commandLine.c_str()) != 0) {
    error = E2BIG;
    return ACE_INVALID_PID;
  }
  // A process group of its own, so that terminating the program also ends what it started.
  options.setgroup(0);
  errno = 0;
  const pid_t pid = process.spawn(options);
  if (pid == ACE_INVALID_PID) error = errno;
  return pid;
}

pid_t CExactProcess::Spawn(const Request& request, int& error) {
  error = 0;
  m_path = request.arguments.empty() ? std::string() : FindProgram(request.arguments.front());
  if (m_path.empty()) {
    error = ENOENT;
    return ACE_INVALID_PID;
  }
  m_strings = request.arguments;
  const std::size_t argc = m_strings.size();
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& v : request.environment) replaced |= entry.rfind(v.first + "=", 0) == 0;
    if (!replaced) m_strings.push_back(entry);
  }
  for (const auto& v : request.environment) m_strings.push_back(v.first + "=" + v.second);
  m_argv.clear();
  m_envp.clear();
  for (std::size_t i = 0; i < m_strings.size(); ++i) (i < argc ? m_argv : m_envp).push_back(&m_strings[i][0]);
  m_argv.push_back(nullptr);
  m_envp.push_back(nullptr);
  m_standardError = request.standardError;

  ACE_Process_Options options(true, 1024, 16384, 512);
  options.command_line("%s", "exact-arguments");  // not used: child() execs first
  options.setgroup(0);
  errno = 0;
  const pid_t pid = spawn(options);
  if (pid == ACE_INVALID_PID) error = errno;
  return pid;
}

void CExactProcess::child(pid_t) {
  if (m_standardError >= 0) ::dup2(m_standardError, STDERR_FILENO);
  ::setpgid(0, 0);
  ::execve(m_path.c_str(), m_argv.data(), m_envp.data());
  ::_exit(127);
}

bool WaitForExit(ACE_Process& process, std::chrono::milliseconds bound) {
  if (process.getpid() == ACE_INVALID_PID) return true;
  // ACE's timed wait sleeps on SIGCHLD, which another thread of this process may take; a short poll
  // sees the end promptly whichever thread the signal reaches.
  const auto deadline = std::chrono::steady_clock::now() + bound;
  ::kel::framework::CCtmReverseLock unhold;
  for (;;) {
    const pid_t ended = process.wait(nullptr, WNOHANG);
    if (ended != 0) return true;  // its id, or -1 once it is collected already
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void TerminateAndReap(ACE_Process& process) {
  const pid_t pid = process.getpid();
  if (pid == ACE_INVALID_PID) return;
  if (::kill(-pid, SIGKILL) != 0) process.terminate();
  ::kel::framework::CCtmReverseLock unhold;
  process.wait();
}

}  // namespace configurator
}  // namespace kel
