#pragma once
// The layout, shared stop block and stop code of the two file-server controllers (CEDCFtpServer,
// CEDCTftpServer). Each controller is one process-wide object that starts its server program around a load
// or write configuration run and tells it to stop through a 4-byte named shared block: -1 keep serving,
// 0 stop. The block is this process's own (its name ends in the process id), lives from StartServer to
// StopServer and is named to the server in EDC_STOP_BLOCK. Used under the task hold by one run at a time
// (see CEDCFileServerRunLock); the server's stderr is read on a thread of the controller's own.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kel {
namespace configurator {

class CExactProcess;

class CEDCFileServer {
 public:
  // How long StopServer waits for the server to end before it terminates it.
  static constexpr std::chrono::seconds kStopBound{10};

  CEDCFileServer(const CEDCFileServer&) = delete;
  CEDCFileServer& operator=(const CEDCFileServer&) = delete;

  // Arms a fresh stop block with -1 and starts the server; the server's process id, or -1. Without a block
  // the server is not started: it could not be told to stop.
  int StartServer();
  // Creates this process's block of the prefix `name` ("/" + name + "-" + process id in POSIX shared
  // memory) exclusively, owner-only, maps it and writes -1; blocks of the same user left by processes that
  // are gone are removed first. Returns the block's descriptor, or -1 (logged) when it could not be made.
  int OpenMapFile(const std::string& name);
  // Starts the server program; its process id, or -1 (logged on the user logger).
  int CreateProcess();
  // Writes 0 into the block and waits up to kStopBound for the server to end; past that it terminates it
  // and logs a Warn line naming it. Then removes the block. Returns at once when no server was started.
  void StopServer();

  // The full name of this process's block, and the value last meant for the server.
  std::string BlockName() const;
  int32_t StateValue() const { return m_stateValue; }

  // Removes the blocks this process holds. Registered as a process-exit handler: the host shell ends
  // without destructors, and a signal may end it in the middle of a run. Thread-safe.
  static void RemoveProcessBlocks();

 protected:
  CEDCFileServer(std::string className, std::string kind, std::string program, std::string blockPrefix);
  // Closes and removes the block and releases the process object; a running server is not killed.
  virtual ~CEDCFileServer();

  // The server's arguments for the workspace `workspace`, the program first. The log shows them as one
  // command line, the folder arguments in double quotes.
  virtual std::vector<std::string> Arguments(const std::string& workspace) const = 0;

 private:
  void CloseMapping();
  void StartReadingErrors(int readEnd);
  void StopReadingErrors();

  const std::string m_className;    // "CEDCFtpServer"
  const std::string m_kind;         // "ftp"
  const std::string m_program;      // "ftpSrv.exe"
  const std::string m_blockPrefix;  // "QuorvelFtpMapFile"

  int m_mapFile = -1;                              // descriptor of the shared block
  int32_t* m_mapView = nullptr;                    // the block mapped for writing
  int32_t m_stateValue = -1;                       // -1 keep serving, 0 stop
  std::unique_ptr<CExactProcess> m_serverProcess;  // the running server; null when none
  std::thread m_errorReader;                       // logs the server's stderr lines
  std::atomic<bool> m_serverEnded{false};          // tells the reader to stop once the pipe is drained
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
