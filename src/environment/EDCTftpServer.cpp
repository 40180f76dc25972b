#include "environment/EDCTftpServer.h"

namespace kel {
namespace configurator {

CEDCTftpServer& CEDCTftpServer::GetInstance() {
  static CEDCTftpServer instance;
  return instance;
}

CEDCTftpServer::CEDCTftpServer()
    : CEDCFileServer("CEDCTftpServer", "tftp", "tftpSrv.exe", "QuorvelTftpMapFile") {}

std::vector<std::string> CEDCTftpServer::Arguments(const std::string& workspace) const {
  return {"tftpSrv.exe", "-v", workspace + "/"};
}

}  // namespace configurator
}  // namespace kel
