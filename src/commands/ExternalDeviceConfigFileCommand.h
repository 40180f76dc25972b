#pragma once
// The shared C++ base of the load and write configuration commands (no meta-class of its own): validation
// of the file property and the session, and the run that brings the device up to date, starts the local
// TFTP and FTP servers around one request and judges the reply. Made by the host's sequencer and run on a
// command task under the task hold; the reply handler runs on the RPC reply thread during the wait.
#include <cstdint>
#include <string>

#include "commands/ExternalDevicePassFailCommand.h"
#include "frame/Export.h"
#include "kelhost/ModelTypes.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceConfigFileCommand : public CExternalDevicePassFailCommand {
 public:
  ~CExternalDeviceConfigFileCommand() override = default;

  // WaitTime 180.
  bool OnInit() override;
  // The file property must not be empty, then Session must name a session that is not being deleted; the
  // first failure goes to `ctx` as "<name> :" + its text. Remembers the target session.
  bool Validate(::kel::framework::CBaseValidationContext& ctx) override;
  bool DoPassFailRun() override;
  void OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply, void* context) override;

 protected:
  // What differs between load and write, besides the request.
  struct Traits {
    uint8_t commandType;
    ::kel::framework::PropId sessionProp;   // handle
    ::kel::framework::PropId fileProp;      // string
    ::kel::framework::PropId waitTimeProp;  // u32, seconds
    const char* emptyFileText;
  };
  explicit CExternalDeviceConfigFileCommand(const Traits& traits);

  virtual void BuildRequest(lynrpc::Message& request, uint32_t sessionId, const std::string& testCase,
                            const std::string& ipAddr) const = 0;

 private:
  ::kel::framework::StcHandle SessionHandle() const;
  uint32_t WaitTimeSec() const;

  const Traits m_traits;
  ::kel::framework::StcHandle m_targetSession = ::kel::framework::NULL_STCHANDLE;
};

}  // namespace configurator
}  // namespace kel
