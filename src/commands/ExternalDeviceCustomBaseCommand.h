#pragma once
// Abstract base of the ten custom commands, which run the recorded test case mapped to their command type on
// the sessions of the handle list and keep the reply's result columns in a result object under each session.
// Made by the host's sequencer and run on a command task under the task hold; OnMsgResponse runs on the RPC
// reply thread while the run waits.
#include <cstdint>
#include <string>

#include "commands/ExternalDevicePassFailCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"
#include "kelhost/ModelTypes.h"

namespace kel {
namespace configurator {

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_CUSTOM_BASE_COMMAND_PROPERTIES(VALUE, LIST)                                                    \
  VALUE(Alias, PROP_ALIAS, std::string, 0x31023002, AliasInput(), {}, {})                                  \
  LIST(HandleList, PROP_HANDLE_LIST, meta::Handle, 0x31023003, HandleListInput(), {}, kSessionHandleTypes) \
  VALUE(WaitTime, PROP_WAIT_TIME, uint32_t, 0x31023004, WaitTimeInput("120"), {}, kWaitTimeAttributes)

class EDC_API CExternalDeviceCustomBaseCommand : public CExternalDevicePassFailCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31023000;
  EDC_PROPERTY_MEMBERS(EDC_CUSTOM_BASE_COMMAND_PROPERTIES)

  ~CExternalDeviceCustomBaseCommand() override = default;

  // HandleList holds the current project only, WaitTime is 120.
  bool OnInit() override;
  // One session's reply: the outcome goes to the session's command status and the command's error text; a
  // successful reply's columns go to the session's result object of the run's result class.
  void OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply, void* context) override;
  // What the replies of the current (or last) run left as the command's error text.
  const std::string& GetCommandErrorText() const { return m_commandErrorText; }

 protected:
  // Abstract: only derived classes are made.
  CExternalDeviceCustomBaseCommand();

  // Sends the test case mapped to `commandType` to every target session and waits for the replies; true
  // when all came in time and all succeeded. A session without a mapped test case stops the run with the
  // command error before anything more is sent.
  bool CustomizedRun(uint8_t commandType, ::kel::framework::ClassId resultClass);

 private:
  // The result class of the current (or last) run, which its replies fill; 0 before the first run.
  ::kel::framework::ClassId m_resultClass = 0;
};

}  // namespace configurator
}  // namespace kel
