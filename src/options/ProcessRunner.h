#pragma once
// Starting outside programs and waiting for them with a bound, shared by RunCommand and the file servers.
// Plain functions on one ACE_Process, used from the task that owns it; the waits release the task hold.
#include <ace/Process.h>

#include <chrono>
#include <string>

namespace kel {
namespace configurator {

// Spawns `commandLine` (quoted arguments allowed) with the inherited environment and the buffer sizes every
// program here gets, as the leader of a process group of its own. Returns the process id, or ACE_INVALID_PID
// with `error` set to the C library's error number (ENOENT when the program is not on PATH, which a
// fork-and-exec spawn would not report).
pid_t SpawnCommandLine(ACE_Process& process, const std::string& commandLine, int& error);

// Waits up to `bound` for the spawned program to end; true when it ended (or was never started).
bool WaitForExit(ACE_Process& process, std::chrono::milliseconds bound);

// Kills the program with the processes of its group (it is spawned as the leader of one) and collects it.
void TerminateAndReap(ACE_Process& process);

}  // namespace configurator
}  // namespace kel
