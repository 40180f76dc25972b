#pragma once
// Starting outside programs and waiting for them with a bound, shared by RunCommand and the file servers.
// Plain functions on one ACE_Process, used from the task that owns it; the waits release the task hold.
#include <ace/Process.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace kel {
namespace configurator {

// Spawns `commandLine` (quoted arguments allowed) with the inherited environment and the buffer sizes every
// program here gets, as the leader of a process group of its own. Returns the process id, or ACE_INVALID_PID
// with `error` set to the C library's error number (ENOENT when the program is not on PATH, which a
// fork-and-exec spawn would not report).
pid_t SpawnCommandLine(ACE_Process& process, const std::string& commandLine, int& error);

// A program started with exactly the arguments given: ACE's command line is one text that it splits again at
// blanks outside quotes, so a folder holding a quote could not be passed whole. The child execs the prepared
// arguments itself, before ACE's own exec.
class CExactProcess : public ACE_Process {
 public:
  struct Request {
    std::vector<std::string> arguments;                            // the program (found on PATH) first
    std::vector<std::pair<std::string, std::string>> environment;  // set over the inherited one
    int standardError = -1;                                        // the child's stderr, when not -1
  };

  // Spawns as SpawnCommandLine does: a process group of its own; the process id, or ACE_INVALID_PID with
  // `error` set.
  pid_t Spawn(const Request& request, int& error);

 protected:
  void child(pid_t parent) override;

 private:
  // Made before the fork: the child may only call what is safe between fork and exec.
  std::string m_path;
  std::vector<std::string> m_strings;
  std::vector<char*> m_argv;
  std::vector<char*> m_envp;
  int m_standardError = -1;
};

// Waits up to `bound` for the spawned program to end; true when it ended (or was never started).
bool WaitForExit(ACE_Process& process, std::chrono::milliseconds bound);

// Kills the program with the processes of its group (it is spawned as the leader of one) and collects it.
void TerminateAndReap(ACE_Process& process);

}  // namespace configurator
}  // namespace kel
