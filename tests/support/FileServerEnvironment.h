#pragma once
// The environment the plug-in's file servers need in a test: the project's bin folder (where the build puts
// ftpSrv.exe and tftpSrv.exe) first on PATH, and free loopback listen addresses, all restored at the end.
#include <sys/socket.h>

#include <string>

#include "support/FileServerSupport.h"
#include "support/ScopedEnv.h"

namespace edc_test_support {

// The environment the servers need for a test: bin first on PATH, loopback listen addresses.
class FileServerEnvironment {
 public:
  FileServerEnvironment()
      : address{"127.0.0.1", FreeLoopbackPort(SOCK_DGRAM), FreeLoopbackPort(SOCK_STREAM)},
        m_path("PATH", ProjectBinFolder() + ":/usr/bin:/bin:/usr/sbin:/sbin"),
        m_tftp("EDC_TFTP_LISTEN", "127.0.0.1:" + std::to_string(address.tftpPort)),
        m_ftp("EDC_FTP_LISTEN", "127.0.0.1:" + std::to_string(address.ftpPort)) {}

  const vantor_sim::FileServerAddress address;

 private:
  ScopedEnv m_path, m_tftp, m_ftp;
};

}  // namespace edc_test_support
