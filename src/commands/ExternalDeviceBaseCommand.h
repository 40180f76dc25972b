#pragma once
// Mix-in of the commands that send requests to the Device Vantor: the command's response handler for the
// request engine and the error descriptions its replies bring. No virtual operations; lives and dies with
// the command, which binds the handler to its own OnMsgResponse in its constructor.
#include <string>

#include "frame/Export.h"
#include "sessions/ResponseHandler.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceBaseCommand {
 protected:
  CExternalDeviceBaseCommand() = default;
  ~CExternalDeviceBaseCommand() = default;

  // Emptied at the start of each run; grows by one description per failed reply.
  std::string m_commandErrorText;
  // Passed to CExternalDeviceCommandHelper::SendAsyncMessage for every request of the command.
  ResponseHandler m_responseHandler;
};

}  // namespace configurator
}  // namespace kel
