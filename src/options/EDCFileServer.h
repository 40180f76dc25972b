#pragma once
// The layout, shared stop block and stop code of the two file-server controllers (CEDCFtpServer,
// CEDCTftpServer). Each controller is one process-wide object that starts its server program around a load
// or write configuration run and tells it to stop through a 4-byte named shared block: -1 keep serving,
// 0 stop. Used under the task hold by one run at a time (see CEDCFileServerRunLock).
#include <ace/Process.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace kel {
namespace configurator {

class CEDCFileServer {
 public:
  // How long StopServer waits for the server to end before it terminates it.
  static constexpr std::chrono::seconds kStopBound{10};

  CEDCFileServer(const CEDCFileServer&) = delete;
  CEDCFileServer& operator=(const CEDCFileServer&) = delete;

  // Arms the shared block with -1 and starts the server; the server's process id, or -1. The server is
  // started even when the block could not be made.
  int StartServer();
  // Creates or opens the block `name` ("/" + name in POSIX shared memory), maps it and writes -1. Returns
  // the block's descriptor, or -1 when it could not be made or mapped.
  int OpenMapFile(const std::string& name);
  // Starts the server program; its process id, or -1 (logged on the user logger).
  int CreateProcess();
  // Writes 0 into the block and waits up to kStopBound for the server to end; past that it terminates
  // it and logs a Warn line naming it. Returns at once when no server was started.
  void StopServer();

  // The block's name and the value last meant for the server.
  const std::string& BlockName() const { return m_blockName; }
  int32_t StateValue() const { return m_stateValue; }

 protected:
  CEDCFileServer(std::string className, std::string kind, std::string program, std::string blockName);
  // Closes the block and releases the process object; a running server is not killed.
  virtual ~CEDCFileServer();

  // The server's command line for the workspace `workspace`.
  virtual std::string CommandLine(const std::string& workspace) const = 0;

 private:
  void CloseMapping();

  const std::string m_className;  // "CEDCFtpServer"
  const std::string m_kind;       // "ftp"
  const std::string m_program;    // "ftpSrv.exe"
  const std::string m_blockName;  // "QuorvelFtpMapFile"

  int m_mapFile = -1;                            // descriptor of the shared block
  int32_t* m_mapView = nullptr;                  // the block mapped for writing
  int32_t m_stateValue = -1;                     // -1 keep serving, 0 stop
  std::unique_ptr<ACE_Process> m_serverProcess;  // the running server; null when none
};

// Keeps load and write configuration runs from overlapping on the process-wide servers: the second waits
// for the first. Taken under the task hold; the wait releases it so that the running one can finish.
class CEDCFileServerRunLock {
 public:
  CEDCFileServerRunLock();
  ~CEDCFileServerRunLock();
  CEDCFileServerRunLock(const CEDCFileServerRunLock&) = delete;
  CEDCFileServerRunLock& operator=(const CEDCFileServerRunLock&) = delete;

 private:
  std::unique_lock<std::mutex> m_lock;
};

}  // namespace configurator
}  // namespace kel
