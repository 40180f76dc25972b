#include "environment/EDCFileServer.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "environment/LocalAddress.h"
#include "environment/ProcessRunner.h"
#include "environment/Workspace.h"
#include "frame/Logging.h"
#include "kelhost/ProcessExit.h"
#include "kelhost/TaskManager.h"

namespace kel {
namespace configurator {
namespace {

// The blocks this process holds now, for the exit handler.
std::mutex& LiveBlocksMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<std::string>& LiveBlocks() {
  static std::set<std::string> blocks;
  return blocks;
}

void RemoveBlock(const std::string& name) {
  std::lock_guard<std::mutex> lock(LiveBlocksMutex());
  if (LiveBlocks().erase(name) != 0) shm_unlink(("/" + name).c_str());
}

bool ProcessIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Blocks of `prefix` that this user's processes left behind when they were killed. Another user's blocks
// are never touched.
void RemoveStaleBlocks(const std::string& prefix) {
  DIR* shm = ::opendir("/dev/shm");
  if (shm == nullptr) return;
  const std::string lead = prefix + "-";
  while (dirent* e = ::readdir(shm)) {
    const std::string name = e->d_name;
    if (name.compare(0, lead.size(), lead) != 0 || name.size() == lead.size() ||
        name.size() > lead.size() + 9 ||
        name.find_first_not_of("0123456789", lead.size()) != std::string::npos)
      continue;
    struct stat st {};
    if (::lstat(("/dev/shm/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name.substr(lead.size())));
    // A block named after this process is one of a process that had its id before.
    if (pid == ::getpid() || ProcessIsGone(pid)) shm_unlink(("/" + name).c_str());
  }
  ::closedir(shm);
}

// The command line the log shows: the folder arguments in double quotes, as the servers' usage writes them.
std::string ShownCommandLine(const std::vector<std::string>& arguments) {
  std::string text;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (i == 0 || (!a.empty() && a[0] == '-'))
      text += (i == 0 ? "" : " ") + a;
    else
      text += " \"" + a + "\"";
  }
  return text;
}

// A server's stderr line into the log: refusals are warnings, transfers information, anything else is a
// problem the user must see.
void LogServerLine(const std::string& program, const std::string& line) {
  if (line.empty()) return;
  const std::string lead = program + ": ";
  const std::string what = line.compare(0, lead.size(), lead) == 0 ? line.substr(lead.size()) : line;
  if (what.rfind("refused ", 0) == 0 || what.rfind("further refusals", 0) == 0)
    EDC_LOG_WARN(line);
  else if (what.rfind("sent ", 0) == 0 || what.rfind("received ", 0) == 0)
    EDC_LOG_INFO(line);
  else
    EDC_USER_LOG_ERROR(line);
}

}  // namespace

CEDCFileServer::CEDCFileServer(std::string className, std::string kind, std::string program,
                               std::string blockPrefix)
    : m_className(std::move(className)),
      m_kind(std::move(kind)),
      m_program(std::move(program)),
      m_blockPrefix(std::move(blockPrefix)) {
  ::kel::framework::CProcessExit::Register(&CEDCFileServer::RemoveProcessBlocks);
}

CEDCFileServer::~CEDCFileServer() {
  StopReadingErrors();
  CloseMapping();
}

std::string CEDCFileServer::BlockName() const { return m_blockPrefix + "-" + std::to_string(::getpid()); }

void CEDCFileServer::RemoveProcessBlocks() {
  std::lock_guard<std::mutex> lock(LiveBlocksMutex());
  for (const std::string& name : LiveBlocks()) shm_unlink(("/" + name).c_str());
  LiveBlocks().clear();
}

void CEDCFileServer::CloseMapping() {
  if (m_mapView != nullptr) munmap(m_mapView, sizeof(int32_t));
  m_mapView = nullptr;
  if (m_mapFile >= 0) {
    close(m_mapFile);
    RemoveBlock(BlockName());
  }
  m_mapFile = -1;
}

int CEDCFileServer::OpenMapFile(const std::string& name) {
  m_stateValue = -1;
  CloseMapping();
  RemoveStaleBlocks(name);
  const std::string block = name + "-" + std::to_string(::getpid());
  // Exclusive and owner-only: a block someone else made first is never used, so no other user can stop
  // or keep our servers.
  const int fd = shm_open(("/" + block).c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    EDC_USER_LOG_ERROR("[" << m_className << "::OpenMapFile] Cannot create the stop block /dev/shm/" << block
                           << ": " << std::strerror(error)
                           << (error == EEXIST ? " (it belongs to another user)" : "") << "; the " << m_kind
                           << " server is not started.");
    return -1;
  }
  {
    std::lock_guard<std::mutex> lock(LiveBlocksMutex());
    LiveBlocks().insert(block);
  }
  m_mapFile = fd;
  void* view = MAP_FAILED;
  if (ftruncate(fd, sizeof(int32_t)) == 0)
    view = mmap(nullptr, sizeof(int32_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    const int error = errno;
    CloseMapping();
    EDC_USER_LOG_ERROR("[" << m_className << "::OpenMapFile] Cannot map the stop block /dev/shm/" << block
                           << ": " << std::strerror(error) << "; the " << m_kind
                           << " server is not started.");
    return -1;
  }
  m_mapView = static_cast<int32_t*>(view);
  *m_mapView = m_stateValue;
  return m_mapFile;
}

int CEDCFileServer::CreateProcess() {
  const std::vector<std::string> arguments = Arguments(TemplateWorkspacePath());
  EDC_LOG_INFO("[" << m_className << "::CreateProcess] " << m_kind
                   << " server start command: " << ShownCommandLine(arguments));
  CExactProcess::Request request;
  request.arguments = arguments;
  // The server learns its block, and the address the Device Vantor is told, from its start.
  request.environment = {{"EDC_STOP_BLOCK", BlockName()}, {"EDC_FILE_SERVER_ADDRESS", ChosenLocalAddress()}};
  int errors[2] = {-1, -1};
  if (::pipe2(errors, O_CLOEXEC) == 0) request.standardError = errors[1];
  auto process = std::make_unique<CExactProcess>();
  int error = 0;
  const pid_t pid = process->Spawn(request, error);
  if (errors[1] >= 0) ::close(errors[1]);
  if (pid == ACE_INVALID_PID) {
    if (errors[0] >= 0) ::close(errors[0]);
    EDC_USER_LOG_ERROR("[" << m_className << "::CreateProcess] Create process to run " << m_program
                           << " failed.");
    return -1;
  }
  m_serverProcess = std::move(process);
  if (errors[0] >= 0) StartReadingErrors(errors[0]);
  return static_cast<int>(pid);
}

int CEDCFileServer::StartServer() {
  if (OpenMapFile(m_blockPrefix) < 0) return -1;
  return CreateProcess();
}

void CEDCFileServer::StopServer() {
  m_stateValue = 0;
  if (m_mapView != nullptr) *m_mapView = m_stateValue;
  if (m_serverProcess != nullptr) {
    if (!WaitForExit(*m_serverProcess, kStopBound)) {
      EDC_LOG_WARN("[" << m_className << "::StopServer] " << m_program << " still running "
                       << kStopBound.count() << " seconds after the stop request; terminating it now.");
      TerminateAndReap(*m_serverProcess);
    }
    m_serverProcess.reset();
    StopReadingErrors();
    EDC_LOG_DEBUG("[" << m_className << "::StopServer] " << m_kind << " server stopped.");
  }
  CloseMapping();
}

void CEDCFileServer::StartReadingErrors(int readEnd) {
  m_serverEnded = false;
  m_errorReader = std::thread([this, readEnd] {
    std::string pending;
    char buffer[4096];
    for (;;) {
      pollfd p{readEnd, POLLIN, 0};
      const int ready = ::poll(&p, 1, 100);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        // Nothing more to read from a server that ended (a child it left may hold the pipe open).
        if (m_serverEnded) break;
        continue;
      }
      const ssize_t n = ready > 0 ? ::read(readEnd, buffer, sizeof buffer) : -1;
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
        LogServerLine(m_program, pending.substr(0, end));
    }
    LogServerLine(m_program, pending);
    ::close(readEnd);
  });
}

void CEDCFileServer::StopReadingErrors() {
  m_serverEnded = true;
  if (m_errorReader.joinable()) m_errorReader.join();
}

namespace {

std::mutex& RunMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

CEDCFileServerRunLock::CEDCFileServerRunLock() : m_lock(RunMutex(), std::defer_lock) {
  if (m_lock.try_lock()) return;
  ::kel::framework::CCtmReverseLock unhold;
  m_lock.lock();
}

CEDCFileServerRunLock::~CEDCFileServerRunLock() = default;

}  // namespace configurator
}  // namespace kel
