#pragma once
// The process-wide controller of the FTP server "ftpSrv.exe", which serves the template workspace while a
// load or write configuration run needs it. Made on first use, destroyed at process exit; used under the task
// hold.
#include <string>
#include <vector>

#include "environment/EDCFileServer.h"

namespace kel {
namespace configurator {

class CEDCFtpServer : public CEDCFileServer {
 public:
  static CEDCFtpServer& GetInstance();

 private:
  CEDCFtpServer();
  ~CEDCFtpServer() override = default;

  std::vector<std::string> Arguments(const std::string& workspace) const override;
};

}  // namespace configurator
}  // namespace kel
