#include "environment/EDCFtpServer.h"

namespace kel {
namespace configurator {

CEDCFtpServer& CEDCFtpServer::GetInstance() {
  static CEDCFtpServer instance;
  return instance;
}

CEDCFtpServer::CEDCFtpServer() : CEDCFileServer("CEDCFtpServer", "ftp", "ftpSrv.exe", "QuorvelFtpMapFile") {}

std::vector<std::string> CEDCFtpServer::Arguments(const std::string& workspace) const {
  return {"ftpSrv.exe", workspace};
}

}  // namespace configurator
}  // namespace kel
