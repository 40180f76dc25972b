/*
 * Runs a server program as a child process and controls its life through one shared 32-bit value.
 * StartServer writes -1 into the block before it spawns the process; StopServer writes 0, waits,
 * and terminates the process if it overstays. The mapping outlives a stop and serves the next
 * start, while the process object lasts for one run.
 */
#include "options/EDCFileServer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <utility>

#include "frame/Logging.h"
#include "kelhost/TaskManager.h"
#include "options/ExternalDeviceOption.h"
#include "options/ProcessRunner.h"

namespace kel {
namespace configurator {

CEDCFileServer::CEDCFileServer(std::string className, std::string kind, std::string program,
                               std::string blockName)
    : m_className(std::move(className)),
      m_kind(std::move(kind)),
      m_program(std::move(program)),
      m_blockName(std::move(blockName)) {}

CEDCFileServer::~CEDCFileServer() {
  CloseMapping();
  // The block goes with the process that made it, as a named mapping does.
  shm_unlink(("/" + m_blockName).c_str());
}

// Resets both members, so a repeated call does nothing and OpenMapFile can use it to clear up
// after a failure.
void CEDCFileServer::CloseMapping() {
  if (m_mapView != nullptr) munmap(m_mapView, sizeof(int32_t));
  m_mapView = nullptr;
  if (m_mapFile >= 0) close(m_mapFile);
  m_mapFile = -1;
}

int CEDCFileServer::OpenMapFile(const std::string& name) {
  m_stateValue = -1;
  // A block that is already mapped is reused, and `name` is then not looked at.
  if (m_mapView == nullptr) {
    CloseMapping();
    m_mapFile = shm_open(("/" + name).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (m_mapFile < 0) return -1;
    void* view = MAP_FAILED;
    // A new shared memory object has length 0; without this sizing, the write through the view
    // would raise SIGBUS.
    if (ftruncate(m_mapFile, sizeof(int32_t)) == 0)
      view = mmap(nullptr, sizeof(int32_t), PROT_READ | PROT_WRITE, MAP_SHARED, m_mapFile, 0);
    if (view == MAP_FAILED) {
      CloseMapping();
      return -1;
    }
    m_mapView = static_cast<int32_t*>(view);
  }
  // Every start arms the block again: the previous stop left 0 in it, and a server reading 0 ends at once.
  *m_mapView = m_stateValue;
  return m_mapFile;
}

int CEDCFileServer::CreateProcess() {
  const std::string commandLine = CommandLine(CExternalDeviceOption::GetWorkspace_TclStyle());
  EDC_LOG_INFO("[" << m_className << "::CreateProcess] " << m_kind
                   << " server start command: " << commandLine);
  auto process = std::make_unique<ACE_Process>();
  int error = 0;
  const pid_t pid = SpawnCommandLine(*process, commandLine, error);
  if (pid == ACE_INVALID_PID) {
    EDC_USER_LOG_ERROR("[" << m_className << "::CreateProcess] Create process to run " << m_program
                           << " failed.");
    return -1;
  }
  // Stored only after a successful spawn; a failed start leaves the member as it was.
  m_serverProcess = std::move(process);
  return static_cast<int>(pid);
}

int CEDCFileServer::StartServer() {
  // Must come before the spawn, or the server could read the 0 of the previous stop.
  OpenMapFile(m_blockName);
  return CreateProcess();
}

void CEDCFileServer::StopServer() {
  m_stateValue = 0;
  if (m_mapView != nullptr)
    *m_mapView = m_stateValue;
  else
    CloseMapping();
  if (m_serverProcess == nullptr) return;
  if (!WaitForExit(*m_serverProcess, kStopBound)) {
    EDC_LOG_WARN("[" << m_className << "::StopServer] " << m_program << " still running "
                     << kStopBound.count() << " seconds after the stop request; terminating it now.");
    TerminateAndReap(*m_serverProcess);
  }
  m_serverProcess.reset();
  EDC_LOG_DEBUG("[" << m_className << "::StopServer] " << m_kind << " server stopped.");
}

namespace {

std::mutex& RunMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

CEDCFileServerRunLock::CEDCFileServerRunLock() : m_lock(RunMutex(), std::defer_lock) {
  // The free case keeps the task hold throughout; only a contended lock gives it up. The mutex is
  // not recursive, so one thread must not nest two of these locks.
  if (m_lock.try_lock()) return;
  ::kel::framework::CCtmReverseLock unhold;
  m_lock.lock();
}

CEDCFileServerRunLock::~CEDCFileServerRunLock() = default;

}  // namespace configurator
}  // namespace kel
